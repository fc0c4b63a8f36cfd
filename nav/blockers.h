// Which circles block one own hero: the one statement of that rule, read by the straight-path
// test, the ray casting and the hero's clearance set alike.
#pragma once

#include "link/protocol.h"
#include "nav/search_constants.h"

// Obstacles, three extra points, up to three linked points and up to three heroes.
constexpr int32_t max_ray_blockers = obstacle_capacity + 3 * hero_count;
// The ray blockers and the two homes.
constexpr int32_t max_blocker_circles = max_ray_blockers + 2;

struct Circle {
    Vec2 centre;
    double radius;
};

// Calls stop(centre) for each radius-100 circle of `hero`, in the order of the state: the
// usable obstacles, the extra points, then the linked points and the positions of the other
// heroes. Returns true as soon as a call does, false when none did.
template <typename Stop>
bool find_ray_blocker(const WorldState& state, int32_t hero, Stop&& stop) {
    const int32_t count = usable_obstacle_count(state);
    for (int32_t j = 0; j < count; ++j)
        if (stop(state.obstacles[j])) return true;
    for (int32_t j = 0; j < hero_count; ++j)
        if (stop(state.extra_points[j])) return true;
    for (int32_t j = 0; j < hero_count; ++j)
        if (j != hero && stop(state.linked_points[j])) return true;
    for (int32_t j = 0; j < hero_count; ++j)
        if (j != hero && stop(state.heroes[j].pos)) return true;
    return false;
}

// The same for the two home circles, radius 150, which stop segments but not rays.
template <typename Stop>
bool find_home_circle(const WorldState& state, Stop&& stop) {
    return stop(state.home_point) || stop(state.rival_home_point);
}

// Calls stop(centre, radius) for every blocker circle of `hero`: the ray blockers, then the
// homes. Returns true as soon as a call does.
template <typename Stop>
bool find_blocker_circle(const WorldState& state, int32_t hero, Stop&& stop) {
    return find_ray_blocker(state, hero, [&](Vec2 c) { return stop(c, blocker_radius); }) ||
           find_home_circle(state, [&](Vec2 c) { return stop(c, home_radius); });
}

// Fills `centres` (room for max_ray_blockers) with the finite ray blocker centres of `hero`
// in the order of the state and returns how many there are.
int32_t gather_ray_blockers(const WorldState& state, int32_t hero, Vec2* centres);

// Appends the finite home circles to `circles` from index `count`; returns the new count.
int32_t gather_home_circles(const WorldState& state, Circle* circles, int32_t count);
