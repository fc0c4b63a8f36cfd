// Which states are answered, and what the turn memory keeps of them.
#include "link/turn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/fixtures/world_fixture.h"

namespace {

// Counts decide's calls so a test can check that decide runs once for each answered state and
// never for an ignored one.
int decide_calls = 0;

// A recognisable command: orders and targets derived from the state's tick.
CommandRecord counting_decide(const WorldState& state, const TurnMemory&) {
    ++decide_calls;
    CommandRecord command{};
    for (int i = 0; i < hero_count; ++i) {
        // With three heroes, tick 5 gives orders 50, 51 and 52 and targets whose x is 5.25, so
        // each answer shows which state produced it.
        command.orders[i] = state.tick * 10 + i;
        command.targets[i] = {state.tick + 0.25, -1.0 * i};
    }
    return command;
}

WorldState state_at(int32_t tick, double hero_offset = 0.0) {
    WorldState state{};
    state.tick = tick;
    // The offset moves every hero, which gives a repeated tick different content.
    for (int i = 0; i < hero_count; ++i) state.heroes[i].pos = {100.0 * i + hero_offset, -50.0};
    return state;
}

TEST(TurnRule, AnswersOnlyTicksThatDifferFromTheLastAnswered) {
    struct Case {
        const char* name;
        std::vector<int32_t> ticks;
        std::vector<bool> answered;
    };
    // The second case shows that fresh memory's last_tick of -1 already counts as answered; the
    // third and fifth show that the rule is inequality, not order.
    const Case cases[] = {
        {"repeats of 5, then 6", {5, 5, 5, 6}, {true, false, false, true}},
        {"-1 first matches the starting memory", {-1, -1, 2}, {false, false, true}},
        {"a smaller tick is new", {7, 3}, {true, true}},
        {"tick 0 first", {0, 0}, {true, false}},
        {"an earlier tick comes back", {3, 4, 3}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnMemory memory = fresh_turn_memory();
        decide_calls = 0;
        int answers = 0;
        for (size_t n = 0; n < c.ticks.size(); ++n) {
            CommandRecord command{};
            const bool answered =
                take_turn(state_at(c.ticks[n]), memory, &counting_decide, command);
            EXPECT_EQ(answered, c.answered[n]) << "state " << n;
            if (answered) {
                ++answers;
                EXPECT_EQ(command.orders[0], c.ticks[n] * 10);
            }
        }
        // One decide call per answer: an ignored state costs no decision.
        EXPECT_EQ(decide_calls, answers);
    }
}

TEST(TurnRule, FreshMemoryHasNoTickAnsweredAndNoOrders) {
    const TurnMemory memory = fresh_turn_memory();
    EXPECT_EQ(memory.last_tick, -1);
    for (int i = 0; i < hero_count; ++i) {
        EXPECT_EQ(memory.last_orders[i], 0);
        EXPECT_TRUE(same_point(memory.last_targets[i], Vec2{0.0, 0.0}));
        EXPECT_TRUE(same_point(memory.last_hero_pos[i], Vec2{0.0, 0.0}));
    }
}

// The memory holds the command as sent and the positions of the answered state; later
// states of the same tick, whatever they carry, leave it alone.
TEST(TurnRule, MemoryKeepsTheAnsweredTurn) {
    TurnMemory memory = fresh_turn_memory();
    CommandRecord command{};
    const WorldState answered_state = state_at(5);
    ASSERT_TRUE(take_turn(answered_state, memory, &counting_decide, command));

    EXPECT_EQ(memory.last_tick, 5);
    for (int i = 0; i < hero_count; ++i) {
        EXPECT_EQ(memory.last_orders[i], command.orders[i]);
        EXPECT_TRUE(same_point(memory.last_targets[i], command.targets[i]));
        EXPECT_TRUE(same_point(memory.last_hero_pos[i], answered_state.heroes[i].pos));
    }

    TurnMemory after_answer;
    // A byte snapshot, so the memcmp below catches any change to the memory after the repeated
    // tick.
    std::memcpy(&after_answer, &memory, sizeof memory);
    CommandRecord untouched{};
    // Still tick 5 but with every hero moved by 33: the content differs and the tick does not, so
    // nothing is answered and the memory keeps the first positions.
    EXPECT_FALSE(take_turn(state_at(5, 33.0), memory, &counting_decide, untouched));
    EXPECT_EQ(std::memcmp(&after_answer, &memory, sizeof memory), 0);
}

}  // namespace
