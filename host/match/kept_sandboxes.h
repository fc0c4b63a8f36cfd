// A worker's kept sandboxes: one for each agent program it played lately (two for a program
// that plays itself), handed to the seats of its next game by program, so that a series,
// whose agents change seats from game to game, starts every agent but the first two in a
// sandbox already made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/game/world.h"
#include "platform/seat.h"

// Sandboxes kept beyond the ones a game uses, for the programs of the games before.
constexpr size_t kept_sandboxes_cap = 4;

struct KeptSandbox {
    std::string program;
    platform::AgentCell* cell = nullptr;
    int64_t last_game = -1;  // the worker's game that used it last
};

struct KeptSandboxes {
    std::vector<KeptSandbox> kept;
    int64_t games = 0;  // games the worker has picked for
    KeptSandboxes() = default;
    KeptSandboxes(const KeptSandboxes&) = delete;
    KeptSandboxes& operator=(const KeptSandboxes&) = delete;
    ~KeptSandboxes();
};

// For the worker's next game, where each seat's sandbox is kept: one serving the seat's
// program when there is one that the other seat does not take, else one made there (in place
// of the longest unused when the worker keeps the most it may).
void pick_kept_sandboxes(KeptSandboxes& sandboxes, const std::string (&programs)[seat_count],
                         platform::AgentCell** (&picked)[seat_count]);
