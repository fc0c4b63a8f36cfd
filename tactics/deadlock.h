// Holds the lower-indexed hero of a pair that was told to travel, did not move, and
// stands close to the other.
#pragma once

#include "link/turn.h"
#include "tactics/decision_trace.h"

// `trace`, when not null, learns which hero held because of which.
void break_deadlocks(const WorldState& state, const TurnMemory& memory, CommandRecord& command,
                     DecisionTrace* trace = nullptr);
