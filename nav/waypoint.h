// Short-sighted route planner: a breadth-first tree of ray ends grown from the target.
#pragma once

#include "link/protocol.h"

// The point hero `hero` (0 to 2) should head for now on its way to `target`.
Vec2 plan_waypoint(int32_t hero, const WorldState& state, Vec2 target);
