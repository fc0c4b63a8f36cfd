// A series of games between two labelled agents counted up: one row per agent, seats swapped
// or not, and the pairs (a seed played with the seats both ways) counted for the agent under
// test, whose label is the first game's agent0. Games without their other half count in the
// rows only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/match/game_result.h"
#include "host/match/series_stats.h"

struct SeriesRow {
    std::string agent;
    int wins;
    int draws;
    int losses;
    int64_t score;
    double points;  // a win 1, a draw 0.5
};
struct SeriesTotals {
    std::vector<SeriesRow> rows;  // the agent under test first; empty without games
    Pentanomial pentanomial;
    int unpaired;
};
SeriesTotals series_totals(const std::vector<GameResult>& games);
