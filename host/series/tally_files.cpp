#include "host/series/tally_files.h"

#include <cstdio>

#include "host/match/results_file.h"
#include "host/match/summary.h"
#include "host/match/tally.h"

int tally_files(const std::vector<std::string>& files, bool json, const SprtSettings* sprt) {
    std::vector<std::string> problems;
    const std::vector<ResultsSource> sources = read_results_files(files, problems);
    Tally t = tally_results(sources);
    problems.insert(problems.end(), t.problems.begin(), t.problems.end());
    for (const std::string& problem : problems)
        std::fprintf(stderr, "tamo_match: %s\n", problem.c_str());
    if (json) {
        std::puts(series_json(t.games, sprt, {}).c_str());
    } else {
        std::fputs(series_text(t.games, sprt).c_str(), stdout);
    }
    return problems.empty() ? 0 : 1;
}
