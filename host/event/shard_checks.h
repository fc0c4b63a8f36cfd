// Shards that vouch for each other: when a tally reads several files, each file is tested
// against the others. Shards of one series play the same agents on other seeds, so their
// pairs should fall into the five outcomes at the same rates, and their games should miss
// deadlines or fault about as often. A file that stands out on either was likely played on a
// machine that was busy, faulty or ran something else: the flag says so and changes no figure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/results/tally.h"
#include "host/stats/part_against_rest.h"
#include "host/stats/pentanomial.h"

// The chance that a tally of sound shards flags any file, for each of the two checks: the
// p-values are Holm-adjusted over the files a check tests.
constexpr double shard_significance = 0.01;
// A file's pairs of a pairing are tested with at least this many (a pair whose two games are
// in different files counts in neither), and its games for misses and faults with at least
// this many; smaller files are left out of the check and of its pool.
constexpr int64_t shard_min_pairs = 10;
constexpr int64_t shard_min_games = 20;

// One pairing's pairs in one file, against the same pairing's pairs in the other files tested.
struct ShardOutcomes {
    int32_t pairing;  // the tally's
    uint32_t source;
    Pentanomial pairs;  // pairs with both games in this file
    bool tested;
    CellsTest test;
    double p_adjusted;
    bool flagged;
};

// Every game of one file: how many missed a deadline or faulted (in either seat), against the
// other files tested. One-sided: only a file worse than the rest stands out.
struct ShardGames {
    uint32_t source;
    int64_t games;
    int64_t troubled;  // games in which a seat missed a deadline or faulted
    bool tested;
    double p;
    double p_adjusted;
    bool flagged;
};

struct ShardChecks {
    std::vector<std::string> files;  // by source, as the tally read them
    // By pairing, each pairing's agents as its table names them.
    std::vector<std::array<std::string, 2>> pairings;
    std::vector<ShardOutcomes> outcomes;  // by pairing, then by source; files with pairs only
    std::vector<ShardGames> games;        // by source; files with games only
    int64_t split_pairs;                  // pairs whose two games are in two files
};

// The counts of the tally's files, untested; the pairs only when there is something to check.
ShardChecks shard_counts(const Tally& tally);

// Whether there is anything to check: games from two files or more.
bool shards_to_check(const ShardChecks& checks);

// Tests the counts: each file with enough pairs (games) against the pool of those tested, the
// p-values Holm-adjusted over every test of the check, flagged at shard_significance.
void test_shards(ShardChecks& checks);
