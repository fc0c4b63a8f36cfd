// The homing edition.
#include "link/turn.h"
#include "tactics/homing.h"

extern const DecideFn edition_decide = homing::decide;
