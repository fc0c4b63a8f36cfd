// The chase edition.
#include "tactics/chase.h"

#include "link/turn.h"

extern const DecideFn edition_decide = chase::decide;
