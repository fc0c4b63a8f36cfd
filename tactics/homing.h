// Homing edition: heroes head for the origin, or home while homebound, and heroes at
// status 0 intercept a rival from tick 1 on.
#pragma once

#include "link/turn.h"

namespace homing {

CommandRecord decide(const WorldState& state, const TurnMemory& memory);

// The homebound rival nearest the rival home, or else the rival nearest the origin.
Vec2 pick_intercept_target(const WorldState& state);

}  // namespace homing
