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

// The table and the statistics; the SPRT's state too when given one.
std::string series_text(const std::vector<GameResult>& games, const SprtSettings* sprt);
// With the summary of each game played, when there are any (a tally has none).
std::string series_json(const std::vector<GameResult>& games, const SprtSettings* sprt,
                        const std::vector<MatchReport>& reports);
// One line for a terminal while the series plays.
std::string series_progress(const std::vector<GameResult>& games, int planned,
                            const SprtSettings* sprt);
