// The chase edition.
#include "link/turn.h"
#include "tactics/chase.h"

extern const DecideFn edition_decide = chase::decide;
