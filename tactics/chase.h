// Chase edition: heroes chase rival 0 along waypoints or head straight for rival 1, and
// switch their order or first option slot within close range of rival 0.
#pragma once

#include "link/turn.h"

namespace chase {

CommandRecord decide(const WorldState& state, const TurnMemory& memory);

}  // namespace chase
