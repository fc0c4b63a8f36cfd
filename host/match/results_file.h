// The lasting record of a series: a file of result lines, one appended as each game ends, and
// the reading back of such files from any number of runs or machines, each refused line
// reported where it stands.
#pragma once

#include <string>
#include <vector>

#include "host/match/game_result.h"

// Appends the game's line and flushes it, making the file's folder when it is missing: an
// interrupted run keeps every game it finished. False with a message for a person.
bool append_result_line(const std::string& path, const GameResult& game, std::string& error);

// A results file's text and the name its problems are reported with: its path.
struct ResultsSource {
    std::string name;
    std::string text;
};

// Reads each file whole; one that cannot be read is left out and reported as
// "path: cannot read".
std::vector<ResultsSource> read_results_files(const std::vector<std::string>& paths,
                                              std::vector<std::string>& problems);

// One line of a results file that is not blank: its game, or why it was refused.
struct ResultsFileLine {
    std::string place;  // "name:line", lines counted from 1
    bool read;
    GameResult game;
    std::string problem;  // when not read
};

// Every line of the text that is not blank, in order; a line may end in "\r\n".
std::vector<ResultsFileLine> read_results_lines(const ResultsSource& source);
