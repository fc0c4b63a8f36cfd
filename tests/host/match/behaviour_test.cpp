// The behaviour counts: what the commands in force say about the agents' reasoning.
#include "host/match/behaviour.h"

#include <gtest/gtest.h>

#include "tests/host/game/test_world.h"

namespace {

TEST(Behaviour, CommandsAreReadForHoldsDetoursAndIntercepts) {
    World world = quiet_world();
    place(world, 0, 0, {10, -500});
    order(world, 0, 0, order_travel, {10, -500});  // hold
    place(world, 0, 1, {300, -500});
    order(world, 0, 1, order_travel, {400, -300});          // detour
    order(world, 0, 2, order_run, world.heroes[1][2].pos);  // intercept
    place(world, 1, 0, {0, 0});
    order(world, 1, 0, order_travel, {0, 0});          // standing on the centre: its goal
    order(world, 1, 1, order_travel, world.homes[1]);  // a goal, no detour
    BehaviourCounts counts[seat_count] = {};
    std::vector<GameEvent> events;
    note_commands(world, counts, events);
    ASSERT_EQ(count_events(events, EventKind::hold), 1);
    EXPECT_EQ(events[0].seat, 0);
    EXPECT_EQ(events[0].hero, 0);
    EXPECT_EQ(counts[0].holds, 1);
    EXPECT_EQ(counts[0].detours, 1);
    EXPECT_EQ(counts[0].intercepts, 1);
    EXPECT_EQ(counts[1].holds, 0);
    EXPECT_EQ(counts[1].detours, 0);
    EXPECT_EQ(counts[1].intercepts, 0);
}

// Only the orders that move a hero say anything: an order the world ignores is no hold.
TEST(Behaviour, OrdersThatMoveNoHeroAreNotCounted) {
    World world = quiet_world();
    place(world, 0, 0, {10, -500});
    order(world, 0, 0, rules::order_none, {10, -500});
    order(world, 0, 1, 7, {400, -300});
    BehaviourCounts counts[seat_count] = {};
    std::vector<GameEvent> events;
    note_commands(world, counts, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(counts[0].holds + counts[0].detours + counts[0].intercepts, 0);
}

}  // namespace
