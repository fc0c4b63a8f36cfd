// Whether one part of a pool of counts (one shard's games among every shard's) stands out
// from the rest of the pool. Both tests condition on what the pool holds, so they stay valid
// for a part of a few games, and neither needs the rates the pool was drawn from.
#pragma once

#include <cstdint>
#include <span>

// The part's counts over a few outcome cells against the rest's: the chi-square of the two
// rows' table. Cells that the pool never saw are dropped. While an expected count of the part
// or of the rest is below 5 the p-value is exact, summed over every table with the same
// margins (the part's n drawn without replacement from the pool); when that would take more
// than `exact_tables_at_most` tables, the sparsest cell is merged into its sparser neighbour
// and the rule starts again. With every expected count at 5 or more the chi-square
// distribution with cells - 1 degrees of freedom gives it.
constexpr double exact_tables_at_most = 1e6;

struct CellsTest {
    double statistic;  // chi-square of the part and the rest by cell
    int32_t cells;     // the cells compared after dropping and merging: cells - 1 degrees
    bool exact;        // p summed over tables rather than from the distribution
    double p;          // 1 when fewer than two cells are left, or the part is empty or all
};

// `part` and `pool` by cell, the part included in the pool (part[k] <= pool[k]).
CellsTest part_cells_test(std::span<const int64_t> part, std::span<const int64_t> pool);

// One-sided: the probability that `part_trials` drawn without replacement from the pool's
// `pool_trials`, of which `pool_events` are events, hold `part_events` or more of them
// (Fisher's exact test of the part's rate being above the rest's).
double excess_rate_p(int64_t part_events, int64_t part_trials, int64_t pool_events,
                     int64_t pool_trials);
