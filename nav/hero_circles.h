// The blocker set of one moving hero, read from the state once per search instead of once
// per clearance test.
#pragma once

#include "link/protocol.h"

// Obstacles, three extra points, up to three linked points, up to three heroes, two homes.
constexpr int32_t max_hero_circles = obstacle_capacity + 3 * hero_count + 2;
// The radius-100 part of the set (everything but the homes), which also stops rays.
constexpr int32_t max_ray_blockers = max_hero_circles - 2;

struct Circle {
    Vec2 centre;
    double radius;
};

// Clearance tests of segments that all start at the hero. Any blocking circle makes a
// segment unclear, so the circles may be tried in any order: the one that blocked last is
// tried first, and after a while the circles are sorted nearest the hero first.
struct HeroCircles {
    Vec2 hero_pos;
    Circle circles[max_hero_circles];
    int32_t count;
    int32_t last_blocker;  // index into circles, or -1
    int32_t tests_before_sort;
};

// Gathers the set from the ray blockers (as gather_ray_blockers gives them) and the two
// homes. Centres that are not finite are left out: such a centre never blocks.
void gather_hero_circles(const WorldState& state, int32_t hero, const Vec2* ray_blockers, int32_t blocker_count,
                         HeroCircles& out);

// Fills `centres` (room for max_ray_blockers) with the finite centres of the radius-100
// circles, exclusions applied, and returns how many there are.
int32_t gather_ray_blockers(const WorldState& state, int32_t hero, Vec2* centres);

// Same answer as is_segment_clear(hero_pos, state, to, hero).
bool is_clear_from_hero(HeroCircles& set, Vec2 to);
