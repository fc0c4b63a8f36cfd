/*
 * Queues the commands a checked seat must send: each state sent is decided again with the seat's
 * edition and memory, and each command received is compared with the oldest still expected, then
 * dropped.
 */
#include "explain/command_check.h"

#include <cstring>

CommandCheck start_command_check(std::optional<Edition> edition) {
    CommandCheck check{};
    // Without an edition decide is null, so expect_answer adds nothing.
    check.decide = edition ? edition_decide(*edition) : nullptr;
    check.memory = fresh_turn_memory();
    return check;
}

void expect_answer(CommandCheck& check, const WorldState& state) {
    if (check.decide == nullptr) return;
    CommandRecord command{};
    if (take_turn(state, check.memory, check.decide, command))
        expect_command(check, state.tick, command);
}

void expect_command(CommandCheck& check, int32_t tick, const CommandRecord& command) {
    check.pending.push_back(ExpectedCommand{tick, command});
}

bool command_matches(CommandCheck& check, const CommandRecord& command, int32_t& tick) {
    tick = -1;
    if (check.pending.empty()) return false;
    const ExpectedCommand& expected = check.pending.front();
    tick = expected.tick;
    const bool same = std::memcmp(&expected.command, &command, sizeof command) == 0;
    check.pending.pop_front();
    return same;
}
