// A series of games between two labelled agents counted up: one row per agent, seats swapped
// or not, and the pairs (a seed played with the seats both ways) counted for the agent under
// test. Games without their other half count in the rows only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/results/game_result.h"
#include "host/stats/pentanomial.h"

struct PairingRow {
    std::string agent;
    int64_t wins;
    int64_t draws;
    int64_t losses;
    int64_t score;
    double points;         // a win 1, a draw 0.5
    TurnTimes think = {};  // over the pairing's timed games
};

struct PairingTotals {
    std::vector<PairingRow> rows;  // the agent under test first; empty without games
    Pentanomial pentanomial;
    int64_t games;
    int64_t unpaired;
    int64_t timed_games;  // games whose results hold think times (older lines have none)
};

// A deal played with the agent under test in both seats: its two games (indexes into the
// games given, the agent under test in seat 0 first) and its total in half points for that
// agent, 0 to 4. The first game of a deal in each seat counts; the others are unpaired.
struct GamePair {
    size_t games[seat_count];
    int8_t half_points;
};
std::vector<GamePair> game_pairs(std::span<const ScoredGame> games);

// The games of `pairing` (the agent under test, then its opponent).
PairingTotals pairing_totals(const std::string (&pairing)[seat_count],
                             std::span<const ScoredGame> games);

// Games played in a series: the agent under test is the first game's agent0. The think times
// are summed here too.
PairingTotals pairing_totals(const std::vector<GameResult>& games);
