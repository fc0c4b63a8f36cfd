#include "host/series/tally_files.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

#include "host/match/event_report.h"
#include "host/match/summary.h"
#include "host/match/tally.h"
#include "host/series/results_files.h"
#include "text/terminal_text.h"

// Problems name files and labels from elsewhere: they are printed escaped, as they are found.
void print_problem(const std::string& problem) {
    std::fprintf(stderr, "tamo_match: %s\n", terminal_text(problem).c_str());
}

EventResults tally_event(const Tally& tally, const char* kind) {
    // Labels in byte order and pairings in their labels' order: the same files in any order,
    // or games that finished in any order, give the same tables.
    const int32_t count = static_cast<int32_t>(tally.labels.size());
    std::vector<int32_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int32_t a, int32_t b) { return tally.labels[a] < tally.labels[b]; });
    std::vector<int32_t> place(count);
    for (int32_t k = 0; k < count; ++k) place[order[k]] = k;
    EventResults event{kind, {}, {}, {}};
    for (const int32_t label : order) {
        event.labels.push_back(tally.labels[label]);
        event.programs.push_back(tally.programs[label].sha256);
    }
    for (int32_t k = 0; k < static_cast<int32_t>(tally.pairings.size()); ++k) {
        const TallyPairing& p = tally.pairings[k];
        event.pairings.push_back(EventPairingResult{
            place[p.labels[0]], place[p.labels[1]], pairing_totals(tally, k), {}});
    }
    const auto low_high = [](const EventPairingResult& p) {
        return std::make_pair(std::min(p.first, p.second), std::max(p.first, p.second));
    };
    std::sort(event.pairings.begin(), event.pairings.end(),
              [&](const EventPairingResult& a, const EventPairingResult& b) {
                  return low_high(a) < low_high(b);
              });
    return event;
}

int tally_files(const std::vector<std::string>& files, bool json, const SprtSettings* sprt) {
    Tally tally;
    tally.report = print_problem;
    for (const std::string& file : files) read_results_file(file, tally);
    if (tally.pairings.size() > 1) {
        const EventResults event = tally_event(tally, nullptr);
        std::fputs(json ? (event_json(event) + "\n").c_str() : event_text(event).c_str(), stdout);
    } else {
        // Shards that each ran to their end are a fixed set of games, not a sequential test.
        SprtView view;
        view.settings = sprt;
        view.sequential = false;
        const SeriesTotals totals =
            tally.pairings.empty() ? SeriesTotals{} : pairing_totals(tally, 0);
        std::fputs(json ? (series_json(totals, view, {}) + "\n").c_str()
                        : series_text(totals, view).c_str(),
                   stdout);
    }
    if (tally.conflicts > 0) {
        std::fprintf(stderr, "tamo_match: %lld game%s recorded twice with different results\n",
                     static_cast<long long>(tally.conflicts), tally.conflicts == 1 ? "" : "s");
    }
    return tally.problem_count == 0 ? 0 : 1;
}
