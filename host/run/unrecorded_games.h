// Games of a series that ended without their line in the results file: a replay, a stream or
// the line itself could not be written (a full disk, a quota, an I/O error), or the game could
// not be played. The run stops and names each one, and keeps its files; once the cause is
// gone, the same command plays them again, as it plays any game the results do not hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UnrecordedGame {
    int64_t game;  // its place in the plan, from 0
    uint64_t seed;
    std::string agent0;  // the label of the pairing's first agent
    int agent0_seat;
    std::string folder;  // where its files are kept; empty when it made none
    std::string why;
};

// The lines for standard error: each game with why it is not recorded and where its files
// are, then what to do. Empty when there is none.
std::string unrecorded_text(std::vector<UnrecordedGame> games, const std::string& results_path);
