// Chase edition: heroes chase rival 0 along waypoints or head straight for rival 1, and
// switch their order or first option slot within close range of rival 0.
#pragma once

#include "link/turn.h"
#include "tactics/decision_trace.h"

namespace chase {

CommandRecord decide(const WorldState& state, const TurnMemory& memory);

// The same command, telling `trace` (when not null) what was done with each hero and why.
CommandRecord decide_traced(const WorldState& state, const TurnMemory& memory,
                            DecisionTrace* trace);

}  // namespace chase
