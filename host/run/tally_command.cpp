#include "host/run/tally_command.h"

#include <cstdio>

#include "host/event/event_results.h"
#include "host/event/event_tables.h"
#include "host/event/pairing_tables.h"
#include "host/event/shard_checks.h"
#include "host/event/shard_tables.h"
#include "host/results/results_file.h"
#include "host/results/tally.h"
#include "text/terminal_text.h"

// Problems name files and labels from elsewhere: they are printed escaped, as they are found.
void print_problem(const std::string& problem) {
    std::fprintf(stderr, "tamo_match: %s\n", terminal_text(problem).c_str());
}

int tally_command(const std::vector<std::string>& files, bool json, const SprtSettings* sprt) {
    Tally tally;
    tally.report = print_problem;
    for (const std::string& file : files) read_results_file(file, tally);
    // Several files check each other; the checks change no figure and no exit code.
    ShardChecks checks = shard_counts(tally);
    const ShardChecks* shards = nullptr;
    if (shards_to_check(checks)) {
        test_shards(checks);
        shards = &checks;
    }
    if (tally.pairings.size() > 1) {
        const EventResults event = tally_event(tally, nullptr);
        std::fputs(json ? (event_json(event, shards) + "\n").c_str() : event_text(event).c_str(),
                   stdout);
    } else {
        // Shards that each ran to their end are a fixed set of games, not a sequential test.
        SprtView view;
        view.settings = sprt;
        view.sequential = false;
        const PairingTotals totals =
            tally.pairings.empty() ? PairingTotals{} : pairing_totals(tally, 0);
        std::fputs(json ? (pairing_json(totals, view, {}, shards) + "\n").c_str()
                        : pairing_text(totals, view).c_str(),
                   stdout);
    }
    if (shards != nullptr && !json) std::fputs(shard_text(*shards).c_str(), stdout);
    if (tally.conflicts > 0) {
        std::fprintf(stderr, "tamo_match: %lld game%s recorded twice with different results\n",
                     static_cast<long long>(tally.conflicts), tally.conflicts == 1 ? "" : "s");
    }
    return tally.problem_count == 0 ? 0 : 1;
}
