// The printed summary of a match, as text for a person or one JSON object for tools,
// and the table and statistics of a series.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/match/match_report.h"
#include "host/match/results_file.h"
#include "host/match/series_stats.h"

std::string summary_text(const MatchReport& report);
std::string summary_json(const MatchReport& report);

// A series of games between two labelled agents: one line per agent, seats swapped or not, and
// the pairs (a seed played with the seats both ways) counted for the agent under test, whose
// label is the first. Games without their other half count in the table only.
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

// The table and the statistics; the SPRT's state too when given one.
std::string series_text(const std::vector<GameResult>& games, const SprtSettings* sprt);
// With the summary of each game played, when there are any (a tally has none).
std::string series_json(const std::vector<GameResult>& games, const SprtSettings* sprt,
                        const std::vector<MatchReport>& reports);
// One line for a terminal while the series plays.
std::string series_progress(const std::vector<GameResult>& games, int planned,
                            const SprtSettings* sprt);
