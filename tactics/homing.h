// Homing edition: heroes head for the origin, or home while homebound, and heroes at
// status 0 intercept a rival from tick 1 on.
#pragma once

#include "link/turn.h"
#include "tactics/decision_trace.h"

namespace homing {

CommandRecord decide(const WorldState& state, const TurnMemory& memory);

// The same command, telling `trace` (when not null) what was done with each hero and why.
CommandRecord decide_traced(const WorldState& state, const TurnMemory& memory,
                            DecisionTrace* trace);

// The homebound rival nearest the rival home, or else the rival nearest the origin: its
// index, and its position.
int32_t pick_intercept_rival(const WorldState& state);
Vec2 pick_intercept_target(const WorldState& state);

}  // namespace homing
