// The commands of a seat that runs one of our editions, recomputed as the match goes. The
// agent's decision is a pure function of the state it is sent and its turn before, so the
// host can tell exactly what it must answer: a command that differs is a fault of the game.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "link/turn.h"
#include "tactics/editions.h"

// The command expected for a state the agent was sent and has not answered yet.
struct ExpectedCommand {
    int32_t tick;
    CommandRecord command;
};

struct CommandCheck {
    DecideFn decide;  // null: the seat is not checked
    TurnMemory memory;
    // Oldest first: the agent answers each new tick once, in order, and may answer late.
    std::deque<ExpectedCommand> pending;
};

CommandCheck start_command_check(std::optional<Edition> edition);

// A state as it was sent to the agent: a new tick is one it will answer.
void expect_answer(CommandCheck& check, const WorldState& state);

// The same for a command already recomputed, the answer to the state of `tick`.
void expect_command(CommandCheck& check, int32_t tick, const CommandRecord& command);

// Compares a command the agent sent, byte for byte, with the oldest one expected, which it
// settles. False when they differ or none was expected; `tick` is the tick of the state it
// answered, or -1 when none was expected.
bool command_matches(CommandCheck& check, const CommandRecord& command, int32_t& tick);
