// Holds the lower-indexed hero of a pair that was told to travel, did not move, and
// stands close to the other.
#pragma once

#include "link/turn.h"

void break_deadlocks(const WorldState& state, const TurnMemory& memory, CommandRecord& command);
