// Holding the earlier hero of a close pair of heroes that were sent travelling and did not move.
#include "tactics/deadlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "link/turn.h"
#include "tactics/homing.h"
#include "tests/fixtures/world_fixture.h"

namespace {

// NaN makes every distance comparison false; the last two cases rely on this to show that such a
// hero is never stuck.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Targets and orders the breaker must leave alone unless it holds the hero.
CommandRecord edition_command() {
    // Orders 7, 8 and 9 and targets near (9000, 9000) differ from anything the breaker writes, so
    // any change it makes shows up.
    CommandRecord command{};
    for (int i = 0; i < hero_count; ++i) {
        command.orders[i] = 7 + i;
        command.targets[i] = {9000.0 + i, 9000.0};
        for (int32_t& slot : command.extras[i]) slot = 5;
    }
    return command;
}

// Each row describes one turn. The remembered turn is built from last_pos, last_orders and
// target_offset, the current turn from moved_by, and held names the heroes that must end up
// targeting their own position.
struct Case {
    const char* name;
    Vec2 last_pos[hero_count];
    int32_t last_orders[hero_count];
    Vec2 moved_by[hero_count];       // current position = last position + moved_by
    Vec2 target_offset[hero_count];  // last target = last position + target_offset
    // From the rows, a hero counts as stuck when three things hold: its last order was neither 0
    // nor 4, it moved strictly less than 1.0, and its last target lay strictly more than 1.0 from
    // its last position. A stuck hero holds when a later stuck hero is closer than 200, so of a
    // close pair only the earlier hero holds.
    bool held[hero_count];
};

constexpr Vec2 still{0.0, 0.0};
// Less than 1.0: did not move, yet the hold target shows the new position.
constexpr Vec2 drift{0.5, 0.0};
// 30 is far above the 1.0 movement threshold, so a hero that walked is never stuck.
constexpr Vec2 walked{30.0, 0.0};
constexpr Vec2 ahead{500.0, 0.0};  // plenty of ground left to cover

// clang-format off
const Case cases[] = {
    {"two stuck, 150 apart: the earlier holds",
     {{0, 0}, {150, 0}, {800, 0}}, {1, 1, 1}, {drift, drift, walked}, {ahead, ahead, ahead},
     {true, false, false}},
    {"heroes 0 and 2 stuck 150 apart, hero 1 moved",
     {{0, 0}, {0, 500}, {0, 150}}, {1, 1, 1}, {drift, walked, still}, {ahead, ahead, ahead},
     {true, false, false}},
    {"one stuck hero alone",
     {{0, 0}, {150, 0}, {800, 0}}, {1, 1, 1}, {still, walked, walked}, {ahead, ahead, ahead},
     {false, false, false}},
    {"exactly 200 apart is not close",
     {{0, 0}, {200, 0}, {800, 0}}, {1, 1, 1}, {still, still, walked}, {ahead, ahead, ahead},
     {false, false, false}},
    {"just under 200 apart is close",
     {{0, 0}, {199.999, 0}, {800, 0}}, {1, 1, 1}, {still, still, walked}, {ahead, ahead, ahead},
     {true, false, false}},
    {"last order 0 or 4 is never stuck",
     {{0, 0}, {100, 0}, {0, 100}}, {0, 4, 1}, {still, still, still}, {ahead, ahead, ahead},
     {false, false, false}},
    {"first turn: no orders remembered",
     {{0, 0}, {100, 0}, {0, 100}}, {0, 0, 0}, {still, still, still}, {ahead, ahead, ahead},
     {false, false, false}},
    {"moved exactly 1.0 is not stuck",
     {{0, 0}, {100, 0}, {800, 0}}, {1, 1, 1}, {{1.0, 0}, still, walked}, {ahead, ahead, ahead},
     {false, false, false}},
    {"moved just under 1.0 is stuck",
     {{0, 0}, {100, 0}, {800, 0}}, {1, 1, 1}, {{0, 0.999}, still, walked}, {ahead, ahead, ahead},
     {true, false, false}},
    {"target exactly 1.0 away is not stuck",
     {{0, 0}, {100, 0}, {800, 0}}, {1, 1, 1}, {still, still, walked}, {{0, 1.0}, ahead, ahead},
     {false, false, false}},
    {"target just over 1.0 away is stuck",
     {{0, 0}, {100, 0}, {800, 0}}, {1, 1, 1}, {still, still, walked}, {{0, 1.001}, ahead, ahead},
     {true, false, false}},
    {"target on the remembered position is not stuck",
     {{0, 0}, {100, 0}, {800, 0}}, {1, 1, 1}, {still, still, walked}, {{0, 0}, ahead, ahead},
     {false, false, false}},
    {"all three pairwise close: heroes 0 and 1 hold",
     {{0, 0}, {100, 0}, {50, 80}}, {1, 1, 1}, {drift, drift, drift}, {ahead, ahead, ahead},
     {true, true, false}},
    {"all three stuck, only 1 and 2 close",
     {{0, 0}, {500, 0}, {500, 150}}, {1, 1, 1}, {still, still, still}, {ahead, ahead, ahead},
     {false, true, false}},
    {"all three stuck, only 0 and 2 close",
     {{0, 0}, {500, 0}, {0, 150}}, {1, 1, 1}, {still, still, still}, {ahead, ahead, ahead},
     {true, false, false}},
    {"a remembered position that is not a number is not stuck",
     {{nan, 0}, {100, 0}, {800, 0}}, {1, 1, 1}, {still, still, walked}, {ahead, ahead, ahead},
     {false, false, false}},
    {"a current position that is not a number is not stuck",
     {{0, 0}, {100, 0}, {800, 0}}, {1, 1, 1}, {{0, nan}, still, walked}, {ahead, ahead, ahead},
     {false, false, false}},
};
// clang-format on

TEST(BreakDeadlocks, Cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // travelling_memory supplies the remembered positions; the loop below then overwrites its
        // orders and targets with the row's own.
        TurnMemory memory = travelling_memory(c.last_pos);
        WorldState state{};
        for (int i = 0; i < hero_count; ++i) {
            memory.last_orders[i] = c.last_orders[i];
            memory.last_targets[i] = {c.last_pos[i].x + c.target_offset[i].x,
                                      c.last_pos[i].y + c.target_offset[i].y};
            // The current position is the remembered one moved by the row's offset, so drift
            // leaves a hero 0.5 from where it was remembered.
            state.heroes[i].pos = {c.last_pos[i].x + c.moved_by[i].x,
                                   c.last_pos[i].y + c.moved_by[i].y};
        }
        CommandRecord command = edition_command();
        // The breaker edits the already decided command in place.
        break_deadlocks(state, memory, command);

        // A second, untouched copy is needed for comparison, since command itself has now been
        // changed.
        const CommandRecord before = edition_command();
        for (int i = 0; i < hero_count; ++i) {
            // A held hero's target is its current position, not its remembered one; with drift the
            // two differ by 0.5, which tells them apart.
            const Vec2 expected = c.held[i] ? state.heroes[i].pos : before.targets[i];
            EXPECT_TRUE(same_point(command.targets[i], expected)) << "hero " << i;
            // Orders are never touched, whether a hero is held or not.
            EXPECT_EQ(command.orders[i], before.orders[i]) << "hero " << i;
        }
        // All extras, compared as raw bytes, must stay exactly as edition_command set them.
        EXPECT_EQ(std::memcmp(command.extras, before.extras, sizeof before.extras), 0);
    }
}

// A hero held in one turn is remembered with its own position as target, so it is not stuck
// in the next: holding lasts one turn at a time.
TEST(BreakDeadlocks, HoldLastsOneTurn) {
    // Heroes 0 and 1 stand 150 apart, inside the 200 range, so once they are stuck they form a
    // pair.
    WorldState state = open_field_state();
    state.heroes[0].pos = {-600.0, 0.0};
    state.heroes[1].pos = {-600.0, 150.0};
    // With fresh memory no orders are remembered yet, so no hero can be stuck on the first turn.
    TurnMemory memory = fresh_turn_memory();
    CommandRecord command{};

    state.tick = 1;
    // take_turn runs homing::decide and writes this turn into memory, which the following turns
    // read.
    ASSERT_TRUE(take_turn(state, memory, &homing::decide, command));
    const Vec2 travel_target = command.targets[0];
    // The travel target must lie more than 1.0 from hero 0; otherwise the stuck rule could never
    // fire on the next turn.
    ASSERT_GT(std::fabs(travel_target.x - state.heroes[0].pos.x), 1.0);

    state.tick = 2;  // nobody moved
    ASSERT_TRUE(take_turn(state, memory, &homing::decide, command));
    // Same position, order 1 remembered and a far target: hero 0 is stuck and is held on its own
    // spot.
    EXPECT_TRUE(same_point(command.targets[0], state.heroes[0].pos));
    EXPECT_EQ(command.orders[0], 1);
    // Memory keeps the held target as hero 0's last target.
    EXPECT_TRUE(same_point(memory.last_targets[0], state.heroes[0].pos));

    state.tick = 3;  // still nobody moved, but hero 0 was holding
    ASSERT_TRUE(take_turn(state, memory, &homing::decide, command));
    // Its remembered target now sits on its remembered position, so hero 0 no longer counts as
    // stuck and is sent to the travel target again.
    EXPECT_TRUE(same_point(command.targets[0], travel_target));
}

}  // namespace
