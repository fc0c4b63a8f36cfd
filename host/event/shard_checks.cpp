/*
 * Counts a tally's games and pairs by source file, then tests each file against the others.
 * shard_counts fills in the counts, shards_to_check says whether two or more files have games, and
 * test_shards runs both tests. Each test Holm-adjusts its own p-values and sets the flags. Files
 * below the minimum sizes stay untested, and their adjusted p-values keep the 1.0 that
 * shard_counts gave them.
 */
#include "host/event/shard_checks.h"

#include <map>

#include "host/event/pairing_totals.h"
#include "host/stats/holm.h"

namespace {

// A game counts as troubled once, however many misses or faults it had.
bool troubled(const ScoredGame& game) {
    return game.misses > 0 || game.faults > 0;
}

// Each file's pairs against the pool of the files with enough of them, pairing by pairing.
void test_outcomes(ShardChecks& checks) {
    // First pass: a file is eligible with at least shard_min_pairs pairs, and its pairs join that
    // pairing's pool.
    std::map<int32_t, Pentanomial> pools;
    for (ShardOutcomes& o : checks.outcomes) {
        o.tested = pentanomial_pairs(o.pairs) >= shard_min_pairs;
        if (!o.tested) continue;
        Pentanomial& pool = pools[o.pairing];
        for (int k = 0; k < 5; ++k) pool.pairs[k] += o.pairs.pairs[k];
    }
    std::map<int32_t, int> tested_files;
    // The number of eligible files for each pairing.
    for (const ShardOutcomes& o : checks.outcomes) tested_files[o.pairing] += o.tested ? 1 : 0;
    std::vector<double> p;
    std::vector<ShardOutcomes*> tested;
    for (ShardOutcomes& o : checks.outcomes) {
        // A file alone has no rest to be measured against.
        o.tested = o.tested && tested_files[o.pairing] >= 2;
        if (!o.tested) continue;
        // The pool holds every eligible file of the pairing, this one included.
        o.test = part_cells_test(o.pairs.pairs, pools[o.pairing].pairs);
        p.push_back(o.test.p);
        tested.push_back(&o);
    }
    // One Holm adjustment covers the tests of every pairing together, so more tests can raise each
    // adjusted p-value.
    const std::vector<double> adjusted = holm_adjusted(p);
    for (size_t k = 0; k < tested.size(); ++k) {
        tested[k]->p_adjusted = adjusted[k];
        tested[k]->flagged = adjusted[k] <= shard_significance;
    }
}

void test_games(ShardChecks& checks) {
    int64_t games = 0;
    int64_t troubled = 0;
    int files = 0;
    for (ShardGames& g : checks.games) {
        // The same two passes as test_outcomes, but with one pool over all files, since misses and
        // faults are not split by pairing.
        g.tested = g.games >= shard_min_games;
        if (!g.tested) continue;
        games += g.games;
        troubled += g.troubled;
        ++files;
    }
    std::vector<double> p;
    std::vector<ShardGames*> tested;
    for (ShardGames& g : checks.games) {
        g.tested = g.tested && files >= 2;
        if (!g.tested) continue;
        // The totals passed here include this file's own games.
        g.p = excess_rate_p(g.troubled, g.games, troubled, games);
        p.push_back(g.p);
        tested.push_back(&g);
    }
    const std::vector<double> adjusted = holm_adjusted(p);
    for (size_t k = 0; k < tested.size(); ++k) {
        tested[k]->p_adjusted = adjusted[k];
        tested[k]->flagged = adjusted[k] <= shard_significance;
    }
}

}  // namespace

ShardChecks shard_counts(const Tally& tally) {
    // files comes from the tally; pairings, outcomes and games start empty, and split_pairs starts
    // at 0.
    ShardChecks checks{tally.sources, {}, {}, {}, 0};
    std::vector<ShardGames> by_source(tally.sources.size());
    for (size_t s = 0; s < by_source.size(); ++s)
        by_source[s] = ShardGames{static_cast<uint32_t>(s), 0, 0, false, 1.0, 1.0, false};
    for (const TallyPairing& pairing : tally.pairings) {
        checks.pairings.push_back(
            {tally.labels[pairing.labels[0]], tally.labels[pairing.labels[1]]});
        for (const ScoredGame& game : pairing.games) {
            // game.source indexes tally.sources, so each file's games are counted across every
            // pairing.
            ShardGames& g = by_source[game.source];
            ++g.games;
            g.troubled += troubled(game) ? 1 : 0;
        }
    }
    for (const ShardGames& g : by_source) {
        // Files without games are dropped, and games stays in source order.
        if (g.games > 0) checks.games.push_back(g);
    }
    // One file checks nothing: its pairs are not sorted out again.
    if (!shards_to_check(checks)) return checks;
    for (int32_t k = 0; k < static_cast<int32_t>(tally.pairings.size()); ++k) {
        const TallyPairing& pairing = tally.pairings[k];
        std::vector<Pentanomial> pairs(tally.sources.size(), Pentanomial{});
        std::vector<bool> held(tally.sources.size(), false);
        // Each pair's indexes point into this pairing's games.
        for (const GamePair& pair : game_pairs(pairing.games)) {
            const uint32_t source = pairing.games[pair.games[0]].source;
            // A pair split across two files belongs to neither file and is only counted.
            if (pairing.games[pair.games[1]].source != source) {
                ++checks.split_pairs;
                continue;
            }
            ++pairs[source].pairs[pair.half_points];
            held[source] = true;
        }
        // Outcomes are appended by pairing, then by source, and only for files that held a pair.
        for (uint32_t s = 0; s < pairs.size(); ++s) {
            if (held[s])
                checks.outcomes.push_back(ShardOutcomes{k, s, pairs[s], false, {}, 1.0, false});
        }
    }
    return checks;
}

bool shards_to_check(const ShardChecks& checks) {
    return checks.games.size() >= 2;
}

// Each test changes only its own vector, so the order of the two calls does not matter.
void test_shards(ShardChecks& checks) {
    test_outcomes(checks);
    test_games(checks);
}
