// Chase edition: the chase of rival 0, the run to rival 1 and the switch at close range.
#include "tactics/chase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "nav/waypoint.h"
#include "tests/fixtures/world_fixture.h"

namespace {

// A quiet NaN makes every comparison with it false, so a hero placed at a NaN coordinate can never
// pass the close-range test.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Rival 0 stands on the origin and hero 0 straight below it, so every distance is exact;
// rival 1 stands beyond an extra point that lies across hero 0's straight line to it.
WorldState chase_state(double distance_to_rival_zero) {
    WorldState state = open_field_state();
    // Rival 0 sits on the origin and hero 0 sits on the negative y axis, so the distance between
    // them is exactly distance_to_rival_zero and the cases can probe the 300 boundary without
    // rounding.
    state.rivals[0].pos = {0.0, 0.0};
    state.rivals[1].pos = {0.125, -2000.5};
    // For a hero at (0, -1000), the straight line to rival 1 crosses y = -1500 at about x =
    // 0.0625, so this point lies in its way; the status 0 cases still expect rival 1's exact
    // position as target.
    state.extra_points[0] = {0.0, -1500.0};
    state.heroes[0].pos = {0.0, -distance_to_rival_zero};
    return state;
}

TEST(ChaseDecide, OrdersTargetsAndCloseRange) {
    enum Target { rival_zero, rival_one };
    struct Case {
        const char* name;
        double distance;
        int32_t status;
        int32_t ready;
        int32_t order;
        Target target;
        int32_t first_extra;
    };
    // The rows give the rule. Status 0 sends order 0 at rival 1, and any other status chases rival
    // 0 with order 1. Strictly under 300, a hero that is not ready gets order 4, while any nonzero
    // ready (1, 7 or -2) keeps the order and sets hero 0's first extra slot to 3. At exactly 300
    // nothing switches, and a distance of 0 counts as close.
    const Case cases[] = {
        {"status 2, far: chase", 1000.0, 2, 0, 1, rival_zero, 5},
        {"status 0, far: straight to rival 1 past a blocker", 1000.0, 0, 0, 0, rival_one, 5},
        {"status -1 chases", 1000.0, -1, 0, 1, rival_zero, 5},
        {"status 3, not ready, 299.9", 299.9, 3, 0, 4, rival_zero, 5},
        {"status 0, not ready, 100", 100.0, 0, 0, 4, rival_one, 5},
        {"status 3, ready, 299.9", 299.9, 3, 1, 1, rival_zero, 3},
        {"status 0, ready 7, 50", 50.0, 0, 7, 0, rival_one, 3},
        {"exactly 300, not ready: no switch", 300.0, 3, 0, 1, rival_zero, 5},
        {"exactly 300, ready: no switch", 300.0, 3, 1, 1, rival_zero, 5},
        {"on rival 0 itself, not ready", 0.0, 3, 0, 4, rival_zero, 5},
        {"on rival 0 itself, ready", 0.0, 3, -2, 1, rival_zero, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldState state = chase_state(c.distance);
        state.heroes[0].status = c.status;
        state.heroes[0].ready = c.ready;
        // Each case gets its own fresh memory, so no result carries over from the previous row.
        const CommandRecord command = chase::decide(state, fresh_turn_memory());

        EXPECT_EQ(command.orders[0], c.order);
        const Vec2 expected = c.target == rival_zero ? state.rivals[0].pos : state.rivals[1].pos;
        EXPECT_TRUE(same_point(command.targets[0], expected));
        EXPECT_EQ(command.extras[0][0], c.first_extra);
        // Every slot except hero 0's first keeps the value 5, whatever the case.
        for (int i = 0; i < hero_count; ++i) {
            for (int slot = (i == 0 ? 1 : 0); slot < extras_per_hero; ++slot)
                EXPECT_EQ(command.extras[i][slot], 5);
        }
    }
}

TEST(ChaseDecide, PositionThatIsNotANumberIsNeverClose) {
    WorldState state = chase_state(100.0);
    // Only x is NaN. By y alone the hero is 100 away, well inside 300, yet the expected order is 1
    // with extra 5, as if it were far away.
    state.heroes[0].pos = {nan, -100.0};
    const CommandRecord command = chase::decide(state, fresh_turn_memory());
    EXPECT_EQ(command.orders[0], 1);
    EXPECT_EQ(command.extras[0][0], 5);
}

TEST(ChaseDecide, ChasesAlongThePlannedWaypoint) {
    WorldState state = chase_state(1000.0);
    state.obstacle_count = 1;
    state.obstacles[0] = {0.0, -500.0};  // across hero 0's straight line to rival 0
    const Vec2 waypoint = plan_waypoint(0, state, state.rivals[0].pos);
    // This assertion makes sure the planner really detours here; otherwise the waypoint check
    // would prove nothing.
    ASSERT_FALSE(same_point(waypoint, state.rivals[0].pos));
    const CommandRecord command = chase::decide(state, fresh_turn_memory());
    EXPECT_EQ(command.orders[0], 1);
    EXPECT_TRUE(same_point(command.targets[0], waypoint));
}

TEST(ChaseDecide, IgnoresTickAndHomeboundBytes) {
    // 250 lies inside close range, so the compared record also covers the switching path.
    const WorldState state = chase_state(250.0);
    const CommandRecord plain = chase::decide(state, fresh_turn_memory());
    WorldState changed = state;
    changed.tick = -7;
    for (int i = 0; i < hero_count; ++i) {
        changed.heroes[i].homebound = 1;
        changed.rivals[i].homebound = 1;
    }
    const CommandRecord after = chase::decide(changed, fresh_turn_memory());
    // Comparing the whole record byte for byte means decide may not let tick or any homebound
    // byte, hero's or rival's, change even a padding or reserved byte.
    EXPECT_EQ(std::memcmp(&plain, &after, sizeof plain), 0);
}

// The breaker runs last: a held hero keeps the order chosen for it this turn, even order 0.
TEST(ChaseDecide, HoldKeepsTheOrderOfThisTurn) {
    // Heroes 0 and 1 stand 150 apart at the positions memory remembers them at, which makes them a
    // close pair that did not move.
    const Vec2 positions[hero_count] = {{-600.0, 0.0}, {-600.0, 150.0}, {600.0, 0.0}};
    const TurnMemory memory = travelling_memory(positions);
    for (const int32_t status : {0, 1}) {
        SCOPED_TRACE(status);
        WorldState state = chase_state(1000.0);
        for (int i = 0; i < hero_count; ++i) state.heroes[i].pos = positions[i];
        // Hero 2 stands 100 from where it was remembered, so it has moved and is never held.
        state.heroes[2].pos = {700.0, 0.0};
        state.heroes[0].status = status;
        const CommandRecord command = chase::decide(state, memory);
        // Hero 0 is held on its own position but keeps the order decided this turn: 0 for status
        // 0, 1 otherwise.
        EXPECT_EQ(command.orders[0], status == 0 ? 0 : 1);
        EXPECT_TRUE(same_point(command.targets[0], positions[0]));
        // Hero 1, the later hero of the pair, is not held and chases rival 0.
        EXPECT_TRUE(same_point(command.targets[1], state.rivals[0].pos));
    }
}

}  // namespace
