// Straight-path test of one own hero against its blocker circles.
#pragma once

#include "link/protocol.h"

// True when no blocker circle of `hero` stands across the segment from `from` to `to`.
bool is_segment_clear(Vec2 from, const WorldState& state, Vec2 to, int32_t hero);
