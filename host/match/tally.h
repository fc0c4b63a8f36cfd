// Results files gathered into one series: the games of one pairing of labels, each game once,
// whichever files and runs they come from.
#pragma once

#include <string>
#include <vector>

#include "host/match/game_result.h"
#include "host/match/results_file.h"

struct Tally {
    std::vector<GameResult> games;
    std::vector<std::string> problems;  // "name:line: what", one each
};

// A line refused is reported and skipped; a game read before is reported and counted once; a
// file with a game of another pairing than the first game read is reported and left out whole.
Tally tally_results(const std::vector<ResultsSource>& sources);
