/*
 * Tests how the blockers around one hero are collected from a world state. gather_ray_blockers
 * fills an array with centres, find_blocker_circle passes each circle and its radius to a callback
 * until one returns true, and gather_home_circles collects the home points as circles.
 * numbered_state gives every blocker its own x, so the results show which blockers were taken and
 * in what order.
 */
#include "nav/blockers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "far_state.h"

namespace {

// Every blocker of the state at its own place, so the gathered order shows.
WorldState numbered_state() {
    WorldState state = far_state();
    state.obstacle_count = 2;
    state.obstacles[0] = {1, 0};
    state.obstacles[1] = {2, 0};
    state.obstacles[2] = {3, 0};  // beyond the count
    for (int32_t j = 0; j < hero_count; ++j) {
        state.extra_points[j] = {10.0 + j, 0};
        state.linked_points[j] = {20.0 + j, 0};
        state.heroes[j].pos = {30.0 + j, 0};
        state.rivals[j].pos = {40.0 + j, 0};
    }
    state.home_point = {50, 0};
    state.rival_home_point = {51, 0};
    return state;
}

TEST(Blockers, RayBlockersInStateOrderWithoutTheHerosOwnOrNonFiniteCentres) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    WorldState state = numbered_state();
    state.extra_points[1] = {nan, 0};
    state.heroes[0].pos = {0, INFINITY};
    Vec2 centres[max_ray_blockers];
    const int32_t n = gather_ray_blockers(state, 1, centres);
    // The order is obstacles, extra points, linked points, heroes: 11 drops out for its NaN, 30
    // for its infinite y, and 21 and 31 as hero 1's own; rivals and home points are not ray
    // blockers.
    const double expected[] = {1, 2, 10, 12, 20, 22, 32};
    ASSERT_EQ(n, 7);
    for (int32_t j = 0; j < n; ++j) {
        EXPECT_EQ(centres[j].x, expected[j]) << j;
        EXPECT_EQ(centres[j].y, 0) << j;
    }
}

TEST(Blockers, EveryCircleOfTheHeroInOrderUntilOneStops) {
    const WorldState state = numbered_state();
    double seen[max_blocker_circles];
    double radii[max_blocker_circles];
    int32_t n = 0;
    EXPECT_FALSE(find_blocker_circle(state, 2, [&](Vec2 c, double radius) {
        seen[n] = c.x;
        radii[n++] = radius;
        return false;
    }));
    // For hero 2, 22 and 32 are its own and left out, and no rival is passed; the two home points
    // come last with home_radius instead of blocker_radius.
    const double expected[] = {1, 2, 10, 11, 12, 20, 21, 30, 31, 50, 51};
    ASSERT_EQ(n, 11);
    for (int32_t j = 0; j < n; ++j) {
        EXPECT_EQ(seen[j], expected[j]) << j;
        EXPECT_EQ(radii[j], j < 9 ? blocker_radius : home_radius) << j;
    }

    n = 0;
    EXPECT_TRUE(find_blocker_circle(state, 2, [&](Vec2 c, double) {
        ++n;
        return c.x == 20;
    }));
    // The callback returns true at 20, the sixth circle; the search stops there and reports true.
    EXPECT_EQ(n, 6);

    Circle homes[2];
    WorldState no_home = state;
    no_home.home_point.x = -INFINITY;
    // A home point with an infinite coordinate is skipped, so only the rival home at 51 is
    // gathered.
    ASSERT_EQ(gather_home_circles(no_home, homes, 0), 1);
    EXPECT_EQ(homes[0].centre.x, 51);
    EXPECT_EQ(homes[0].radius, home_radius);
}

}  // namespace
