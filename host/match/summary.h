// The printed summary of a match, as text for a person or one JSON object for tools,
// and the win table of a series.
#pragma once

#include <string>
#include <vector>

#include "host/match/match_report.h"

std::string summary_text(const MatchReport& report);
std::string summary_json(const MatchReport& report);

// One line per agent program over all games, seats swapped or not.
struct SeriesRow {
    std::string agent;
    int wins;
    int draws;
    int losses;
    int score;
};
std::vector<SeriesRow> series_table(const std::vector<MatchReport>& games);
std::string series_text(const std::vector<MatchReport>& games);
std::string series_json(const std::vector<MatchReport>& games);
