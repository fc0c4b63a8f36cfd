// The printed summary of a match, as text for a person or one JSON object for tools,
// and the table and statistics of a series.
#pragma once

#include <string>
#include <vector>

#include "host/match/game_result.h"
#include "host/match/match_report.h"
#include "host/match/series_stats.h"
#include "host/match/series_totals.h"

std::string summary_text(const MatchReport& report);
std::string summary_json(const MatchReport& report);

// How a series' sequential test is shown. A series stops starting games once the test has its
// answer; the games under way then still finish and count in the table, but the verdict is
// the one reached when the test stopped. A tally of shards that each ran to their end is a
// fixed-length test: its LLR is shown as such, with no stop.
struct SprtView {
    const SprtSettings* settings = nullptr;  // none: no test
    bool sequential = true;
    bool stopped = false;  // the test reached its answer at `at_stop` after `games_at_stop`
    SprtState at_stop{};
    int64_t games_at_stop = 0;
};

// The table and the statistics; the SPRT's state too when given one.
std::string series_text(const SeriesTotals& totals, const SprtView& sprt);
// With the summary of each game played, when there are any (a tally has none).
std::string series_json(const SeriesTotals& totals, const SprtView& sprt,
                        const std::vector<MatchReport>& reports);
// One line for a terminal while the series plays.
std::string series_progress(const SeriesTotals& totals, int planned, const SprtSettings* sprt);
