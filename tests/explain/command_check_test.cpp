#include "explain/command_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/world_fixture.h"

// What the agent may do beyond answering each state in time: answer late, after the host has
// sent it the next state, or send a command it was never sent a state for.
TEST(CommandCheck, LateAnswersSettleInOrderAndAnUnaskedCommandDiffers) {
    WorldState state = open_field_state();
    CommandCheck check = start_command_check(Edition::homing);
    TurnMemory agent = fresh_turn_memory();
    CommandRecord sent[2];
    for (int k = 0; k < 2; ++k) {
        state.tick = k;
        state.heroes[0].pos.x += 10.0;
        expect_answer(check, state);
        expect_answer(check, state);  // sent again (poll pace): not answered again
        ASSERT_TRUE(take_turn(state, agent, edition_decide(Edition::homing), sent[k]));
    }
    int32_t tick = -2;
    EXPECT_TRUE(command_matches(check, sent[0], tick));
    EXPECT_EQ(tick, 0);
    sent[1].extras[2][4] ^= 1;
    EXPECT_FALSE(command_matches(check, sent[1], tick));
    EXPECT_EQ(tick, 1);
    EXPECT_FALSE(command_matches(check, sent[0], tick));
    EXPECT_EQ(tick, -1);
}
