// The homing edition.
#include "tactics/homing.h"

#include "link/turn.h"

extern const DecideFn edition_decide = homing::decide;
