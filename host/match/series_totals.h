// A series of games between two labelled agents counted up: one row per agent, seats swapped
// or not, and the pairs (a seed played with the seats both ways) counted for the agent under
// test. Games without their other half count in the rows only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/match/game_result.h"
#include "host/match/series_stats.h"

struct SeriesRow {
    std::string agent;
    int64_t wins;
    int64_t draws;
    int64_t losses;
    int64_t score;
    double points;  // a win 1, a draw 0.5
};

struct SeriesTotals {
    std::vector<SeriesRow> rows;  // the agent under test first; empty without games
    Pentanomial pentanomial;
    int64_t games;
    int64_t unpaired;
};

// One game as a series counts it: small, so that a tally of a million games stays small.
struct ScoredGame {
    GameDeal deal;
    int32_t score[seat_count];
    int8_t under_seat;  // the seat of the agent under test
};

ScoredGame scored_game(const GameResult& game, const std::string& under);

// The games of `pairing` (the agent under test, then its opponent).
SeriesTotals series_totals(const std::string (&pairing)[seat_count],
                           std::span<const ScoredGame> games);

// Games played in a series: the agent under test is the first game's agent0.
SeriesTotals series_totals(const std::vector<GameResult>& games);
