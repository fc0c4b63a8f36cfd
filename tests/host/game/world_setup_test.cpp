/*
 * These tests check the map that make_world builds from a seed and the per-seat view made from a
 * world. One seed always gives the same obstacles and drifting objects, while neighbouring seeds
 * differ. Over 200 seeds the obstacles come in mirrored pairs within set distances, and start
 * spots stay clear. view_for_seat swaps own heroes and rivals between the two seats.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/game/plane.h"
#include "host/game/world.h"

namespace {

// Compares only the obstacles, in order, and the drifting objects' positions and velocities. Homes
// and start spots are not compared.
bool same_map(const World& a, const World& b) {
    if (a.obstacles.size() != b.obstacles.size()) return false;
    for (size_t i = 0; i < a.obstacles.size(); ++i) {
        if (!(a.obstacles[i] == b.obstacles[i])) return false;
    }
    for (int k = 0; k < extra_point_count; ++k) {
        if (!(a.extra_points[k] == b.extra_points[k]) ||
            !(a.extra_velocity[k] == b.extra_velocity[k]))
            return false;
    }
    return true;
}

}  // namespace

// Ten pairs of neighbouring seeds, 1 with 2 up to 10 with 11, must all give different maps.
TEST(WorldSetup, OneSeedOneMapAndSeedsDiffer) {
    EXPECT_TRUE(same_map(make_world(42), make_world(42)));
    int differing = 0;
    for (uint64_t seed = 1; seed <= 10; ++seed)
        differing += same_map(make_world(seed), make_world(seed + 1)) ? 0 : 1;
    EXPECT_EQ(differing, 10);
}

// Homes, the centre and the starting spots stay free, the map is fair to both seats, and
// a gate obstacle always stands between each home and the centre.
TEST(WorldSetup, MapKeepsItsPromisesForManySeeds) {
    for (uint64_t seed = 0; seed < 200; ++seed) {
        const World world = make_world(seed);
        ASSERT_GE(world.obstacles.size(), 2u);
        ASSERT_LE(world.obstacles.size(), static_cast<size_t>(obstacle_capacity));
        // Obstacles come as a point p followed by its mirror -p, so their count is even and there
        // are at least one pair.
        ASSERT_EQ(world.obstacles.size() % 2, 0u);
        for (size_t i = 0; i < world.obstacles.size(); i += 2) {
            const Vec2 p = world.obstacles[i];
            EXPECT_TRUE(world.obstacles[i + 1] == p * -1.0) << "seed " << seed;
            EXPECT_GE(length_of(p), rules::obstacle_centre_clearance);
            EXPECT_LE(length_of(p), rules::obstacle_max_radius);
            // The first pair are the gates, which stand nearer a home than obstacle_home_clearance
            // allows, so they skip that check.
            if (i == 0) continue;  // the gates stand nearer, between home and centre
            for (Vec2 home : world.homes)
                EXPECT_GE(distance_between(p, home), rules::obstacle_home_clearance);
        }
        // The first gate lies within 120 of the point (-home_distance / 2, 0), and its mirror lies
        // near the opposite point.
        EXPECT_LT(distance_between(world.obstacles[0], {-rules::home_distance / 2, 0}), 120.0);
        // Every start spot must be clear of every obstacle, every drifting object and its own
        // seat's home.
        for (int seat = 0; seat < seat_count; ++seat) {
            for (int hero = 0; hero < hero_count; ++hero) {
                const Vec2 start = world.start[seat][hero];
                for (Vec2 p : world.obstacles)
                    EXPECT_GT(distance_between(start, p), rules::obstacle_radius);
                for (Vec2 e : world.extra_points)
                    EXPECT_GT(distance_between(start, e), rules::extra_radius);
                EXPECT_GT(distance_between(start, world.homes[seat]), rules::home_radius);
            }
        }
    }
}

TEST(WorldView, EachSeatSeesItsOwnSide) {
    World world = make_world(5);
    world.heroes[1][2].homebound = true;
    world.heroes[1][2].recovering = 0;
    world.heroes[0][1].recovering = 3;
    world.heroes[0][0].charge = rules::skill_charge_ticks;
    world.tick = 17;
    // The two seats' views of the same world must be byte-for-byte mirrors: seat 0's heroes are
    // seat 1's rivals and the other way round. Each view carries its own seat's linked points.
    const WorldState zero = view_for_seat(world, 0);
    const WorldState one = view_for_seat(world, 1);
    EXPECT_EQ(zero.tick, 17);
    EXPECT_EQ(one.tick, 17);
    for (int i = 0; i < hero_count; ++i) {
        EXPECT_EQ(std::memcmp(&zero.heroes[i], &one.rivals[i], sizeof(HeroRecord)), 0);
        EXPECT_EQ(std::memcmp(&zero.rivals[i], &one.heroes[i], sizeof(HeroRecord)), 0);
        EXPECT_TRUE(zero.linked_points[i] == linked_point(world, 0, i));
        EXPECT_TRUE(one.linked_points[i] == linked_point(world, 1, i));
    }
    EXPECT_TRUE(zero.home_point == world.homes[0]);
    EXPECT_TRUE(zero.rival_home_point == world.homes[1]);
    EXPECT_TRUE(one.home_point == world.homes[1]);
    // The homebound flag of seat 1's hero 2 shows as 1 in that seat's own record.
    EXPECT_EQ(one.heroes[2].homebound, 1);
    EXPECT_EQ(zero.heroes[1].status, 0);
    EXPECT_EQ(zero.heroes[2].status, 1);
    // Hero 0 was given a full charge and shows ready 1, while hero 1, which is recovering, shows
    // ready 0.
    EXPECT_EQ(zero.heroes[0].ready, 1);
    EXPECT_EQ(zero.heroes[1].ready, 0);
    ASSERT_EQ(zero.obstacle_count, static_cast<int32_t>(world.obstacles.size()));
    EXPECT_TRUE(zero.obstacles[0] == world.obstacles[0]);
    EXPECT_TRUE(zero.extra_points[2] == world.extra_points[2]);
}
