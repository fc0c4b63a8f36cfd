// Homing edition: goals, the interception step and the choice of the rival to intercept.
#include "tactics/homing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "nav/waypoint.h"
#include "tests/fixtures/world_fixture.h"

namespace {

// NaN makes every distance comparison false, so a rival at a NaN coordinate can neither win nor
// lose a comparison.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// In the open field, this is the goal a hero travels to when it is neither homebound nor
// intercepting.
constexpr Vec2 origin{0.0, 0.0};

// Unless something sets them, every extra slot of every hero holds 5.
void expect_all_extras_five(const CommandRecord& command) {
    for (int i = 0; i < hero_count; ++i) {
        for (int slot = 0; slot < extras_per_hero; ++slot) EXPECT_EQ(command.extras[i][slot], 5);
    }
}

// The rows give the rule. If any rival has a nonzero homebound byte, only homebound rivals
// compete, ranked by distance to rival_home_point; otherwise every rival competes by distance to
// the origin. The scan runs from rival 0 upward, and a later rival replaces the best only when it
// is strictly nearer, so a tie keeps the earlier rival and a NaN distance neither replaces nor is
// replaced.
TEST(HomingPick, ChoosesTheRival) {
    struct Case {
        const char* name;
        Vec2 rivals[hero_count];
        uint8_t homebound[hero_count];
        int expected;
    };
    // rival_home_point is (1000, 0); home_point is (-1000, 0).
    // clang-format off
    const Case cases[] = {
        {"homebound 0 and 2: the nearer to the rival home; 1 is nearer still but not homebound",
         {{600, 0}, {950, 0}, {800, 0}}, {1, 0, 1}, 2},
        {"homebound 0 and 2 equally far: rival 0", {{600, 0}, {950, 0}, {1000, 400}}, {1, 0, 1}, 0},
        {"ranked by the rival home, not the own home", {{-900, 0}, {0, 0}, {500, 0}}, {1, 0, 1}, 2},
        {"one homebound rival wins however far", {{1000, 10}, {-900, 0}, {1000, -10}},
         {0, 1, 0}, 1},
        {"a homebound byte of 2 counts", {{0, 0}, {990, 0}, {0, 0}}, {0, 2, 0}, 1},
        {"none homebound, all as far from the origin: rival 0", {{300, 0}, {0, -300}, {-300, 0}},
         {0, 0, 0}, 0},
        {"none homebound, 1 replaces 0 and then beats 2", {{500, 0}, {0, 300}, {-400, 0}},
         {0, 0, 0}, 1},
        {"none homebound, 2 beats 1 after 1 replaced 0", {{500, 0}, {0, 400}, {-300, 0}},
         {0, 0, 0}, 2},
        {"the first homebound rival stays when its distance is not a number",
         {{nan, 0}, {990, 0}, {0, 0}}, {1, 1, 0}, 0},
        {"a distance that is not a number never replaces", {{500, 0}, {nan, 0}, {-300, 0}},
         {0, 0, 0}, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState state = open_field_state();
        state.home_point = {-1000.0, 0.0};
        // The two home points lie on opposite sides of the x axis, so ranking by the own home and
        // by the rival home give different answers.
        state.rival_home_point = {1000.0, 0.0};
        for (int j = 0; j < hero_count; ++j) {
            state.rivals[j].pos = c.rivals[j];
            state.rivals[j].homebound = c.homebound[j];
        }
        // In the first row, the homebound rivals stand 400 and 200 from (1000, 0); rival 1 at 50
        // is not homebound and is ignored, so rival 2 wins.
        EXPECT_TRUE(same_point(homing::pick_intercept_target(state), c.rivals[c.expected]));
    }
}

TEST(HomingPick, OnlyTheFlagByteMakesARivalHomebound) {
    WorldState state = open_field_state();
    // A nonzero reserved byte in the rival record must not count as homebound.
    state.rivals[1].reserved_17[0] = 1;
    // If that byte were read as the flag, this rival would win outright.
    state.rivals[1].pos = {0.0, 4990.0};  // next to the rival home
    // No rival is homebound, so the rival nearest the origin is chosen.
    EXPECT_TRUE(same_point(homing::pick_intercept_target(state), state.rivals[0].pos));
}

// In the open field every waypoint is the goal itself, so each target shows which goal or
// which rival the hero was sent to.
TEST(HomingDecide, GoalsAndInterception) {
    enum Sent { origin_1, home_1, rival_0 };  // goal with order 1, or the chosen rival with order 0
    // The rows give the rule. Each hero travels to the origin with order 1, and a homebound hero
    // goes to home_point with order 1. When tick is above 0, heroes with status 0 intercept the
    // chosen rival with order 0, going in hero order until the first homebound hero, which ends
    // the step for every hero after it.
    struct Case {
        const char* name;
        int32_t tick;
        uint8_t homebound[hero_count];
        int32_t status[hero_count];
        Sent sent[hero_count];
    };
    // clang-format off
    const Case cases[] = {
        {"no homebound, no status 0", 5, {0, 0, 0}, {1, 2, -1}, {origin_1, origin_1, origin_1}},
        {"tick 0: nobody intercepts", 0, {0, 0, 0}, {0, 0, 0}, {origin_1, origin_1, origin_1}},
        {"tick -5: nobody intercepts", -5, {0, 0, 0}, {0, 0, 0}, {origin_1, origin_1, origin_1}},
        {"tick 1: status 0 intercepts", 1, {0, 0, 0}, {0, 1, 0}, {rival_0, origin_1, rival_0}},
        {"hero 0 homebound ends the step", 5, {1, 0, 0}, {0, 0, 0}, {home_1, origin_1, origin_1}},
        {"hero 1 homebound: hero 0 intercepts, hero 2 travels", 5, {0, 1, 0}, {0, 0, 0},
         {rival_0, home_1, origin_1}},
        {"hero 2 homebound: heroes 0 and 1 intercept", 5, {0, 0, 1}, {0, 0, 0},
         {rival_0, rival_0, home_1}},
        {"a homebound byte of 2 counts", 5, {0, 2, 0}, {1, 1, 0}, {origin_1, home_1, origin_1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState state = open_field_state();
        state.tick = c.tick;
        // The home point lies off the origin, so a homebound hero's target differs from the travel
        // goal.
        state.home_point = {0.0, -900.0};
        for (int i = 0; i < hero_count; ++i) {
            state.heroes[i].homebound = c.homebound[i];
            state.heroes[i].status = c.status[i];
        }
        const Vec2 rival = state.rivals[1].pos;  // no rival homebound: the one nearest the origin
        const CommandRecord command = homing::decide(state, fresh_turn_memory());
        for (int i = 0; i < hero_count; ++i) {
            const Vec2 expected = c.sent[i] == rival_0  ? rival
                                  : c.sent[i] == home_1 ? state.home_point
                                                        : origin;
            // Order 0 marks interception; both goals use order 1, so for those only the target
            // tells them apart.
            EXPECT_EQ(command.orders[i], c.sent[i] == rival_0 ? 0 : 1) << "hero " << i;
            EXPECT_TRUE(same_point(command.targets[i], expected)) << "hero " << i;
        }
        // Homing leaves all extras alone in every one of these cases.
        expect_all_extras_five(command);
    }
}

TEST(HomingDecide, OnlyTheFlagByteMakesAHeroHomebound) {
    WorldState state = open_field_state();
    state.home_point = {0.0, -900.0};
    // Only a reserved byte is set, not the flag, so hero 0 is not homebound and, with status 0,
    // still intercepts rival 1.
    state.heroes[0].reserved_17[3] = 1;
    state.heroes[0].status = 0;
    const CommandRecord command = homing::decide(state, fresh_turn_memory());
    EXPECT_EQ(command.orders[0], 0);
    EXPECT_TRUE(same_point(command.targets[0], state.rivals[1].pos));
}

TEST(HomingDecide, TravelsAlongThePlannedWaypoint) {
    WorldState state = open_field_state();
    state.obstacle_count = 1;
    state.obstacles[0] = {-300.0, 0.0};  // across hero 0's straight line to the origin
    const Vec2 waypoint = plan_waypoint(0, state, origin);
    // This assertion makes sure the planner really detours; otherwise the waypoint check would
    // show nothing.
    ASSERT_FALSE(same_point(waypoint, origin));
    const CommandRecord command = homing::decide(state, fresh_turn_memory());
    EXPECT_EQ(command.orders[0], 1);
    EXPECT_TRUE(same_point(command.targets[0], waypoint));
}

// Heroes 0 and 1 were sent travelling, did not move and stand close: hero 0 holds, unless
// the interception step sends it after a rival.
TEST(HomingDecide, InterceptionReplacesAHold) {
    // Heroes 0 and 1 are a stuck pair 150 apart at their remembered positions; hero 2 is placed
    // 100 away from its own, so it has moved.
    const Vec2 positions[hero_count] = {{-600.0, 0.0}, {-600.0, 150.0}, {600.0, 0.0}};
    const TurnMemory memory = travelling_memory(positions);
    // Tick 0 turns interception off and tick 5 turns it on, so the same stuck pair shows both
    // outcomes.
    for (const int32_t tick : {0, 5}) {
        SCOPED_TRACE(tick);
        WorldState state = open_field_state();
        state.tick = tick;
        state.heroes[2].pos = {700.0, 0.0};
        for (int i = 0; i < 2; ++i) state.heroes[i].pos = positions[i];
        state.heroes[0].status = 0;
        const CommandRecord command = homing::decide(state, memory);
        // At tick 5, interception wins over the hold: hero 0 gets order 0 toward the chosen rival
        // instead of its own position.
        if (tick > 0) {
            EXPECT_EQ(command.orders[0], 0);
            EXPECT_TRUE(same_point(command.targets[0], homing::pick_intercept_target(state)));
        } else {
            // At tick 0, hero 0 is held: order 1 with its own position as target.
            EXPECT_EQ(command.orders[0], 1);
            EXPECT_TRUE(same_point(command.targets[0], positions[0]));
        }
        // Hero 1, the later hero of the pair, is not held and travels to the origin either way.
        EXPECT_TRUE(same_point(command.targets[1], origin));
    }
}

// The bytes of a command whose option slots nobody changed.
TEST(HomingDecide, CommandBytes) {
    const CommandRecord command = homing::decide(open_field_state(), fresh_turn_memory());
    uint8_t bytes[sizeof command];
    // Copying the record into raw bytes checks its layout, not just its fields.
    std::memcpy(bytes, &command, sizeof command);
    // The 15 four-byte slots start at offset 64 and end at byte 123. Each holds 5 in its first
    // byte and zeros after it, which is the int32 value 5 stored little-endian.
    for (int slot = 0; slot < 15; ++slot) {
        const uint8_t* entry = bytes + 64 + 4 * slot;
        EXPECT_TRUE(entry[0] == 0x05 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0)
            << "slot " << slot;
    }
    // Bytes 12 to 15, and the four bytes after the last slot, must read zero.
    for (const int reserved : {12, 13, 14, 15, 124, 125, 126, 127})
        EXPECT_EQ(bytes[reserved], 0) << reserved;
}

}  // namespace
