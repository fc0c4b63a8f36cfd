// The blocker set of one moving hero, read from the state once per search instead of once
// per clearance test.
#pragma once

#include "link/protocol.h"
#include "nav/blockers.h"

// Clearance tests of segments that all start at the hero. Any blocking circle makes a
// segment unclear, so the circles may be tried in any order: the one that blocked last is
// tried first, and after a while the circles are sorted nearest the hero first.
struct HeroCircles {
    Vec2 hero_pos;
    Circle circles[max_blocker_circles];
    int32_t count;
    int32_t last_blocker;  // index into circles, or -1
    int32_t tests_before_sort;
};

// Gathers the set from the ray blockers (as gather_ray_blockers gives them) and the finite
// home circles, in that order.
void gather_hero_circles(const WorldState& state, int32_t hero, const Vec2* ray_blockers,
                         int32_t blocker_count, HeroCircles& out);

// Same answer as is_segment_clear(hero_pos, state, to, hero).
bool is_clear_from_hero(HeroCircles& set, Vec2 to);
