// The table and statistics of one pairing (a series is an event with one pairing), as text
// for a person, as one JSON object for tools, and as a progress line while it plays.
#pragma once

#include <string>
#include <vector>

#include "host/event/pairing_totals.h"
#include "host/event/shard_checks.h"
#include "host/stats/pentanomial.h"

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

// The table and the statistics, the SPRT's state too when given one, then the agents' think
// times.
std::string pairing_text(const PairingTotals& totals, const SprtView& sprt);
// With each game's summary (JSON objects, as summary_json writes them), when there are any
// (a tally has none), and the shards' checks when a tally of several files made them.
std::string pairing_json(const PairingTotals& totals, const SprtView& sprt,
                         const std::vector<std::string>& game_summaries,
                         const ShardChecks* shards = nullptr);
// One line for a terminal while the series plays.
std::string pairing_progress(const PairingTotals& totals, int planned, const SprtSettings* sprt);
