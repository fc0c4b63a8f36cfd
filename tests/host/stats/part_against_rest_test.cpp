// The shards' tests against second computations written here from their definitions: the
// chi-square tail against quantiles from tables and the density integrated; the exact
// p-values against every subset of a small pool drawn one by one.
#include "host/stats/part_against_rest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "host/stats/chi_square.h"
#include "host/stats/holm.h"

namespace {

// The chi-square density, integrated from x to far out by Simpson's rule.
double chi_square_tail_by_integration(double x, int degrees) {
    const double k = degrees / 2.0;
    const auto density = [&](double t) {
        return std::exp((k - 1) * std::log(t) - t / 2 - k * std::log(2.0) - std::lgamma(k));
    };
    const double end = x + 400.0;
    const int steps = 400000;
    const double h = (end - x) / steps;
    double sum = density(x) + density(end);
    for (int i = 1; i < steps; ++i) sum += density(x + i * h) * (i % 2 == 1 ? 4 : 2);
    return sum * h / 3;
}

// The textbook statistic of a table of rows and columns: the sum over every cell of
// (observed - expected)^2 / expected, columns without counts left out.
double table_chi_square(const std::vector<std::vector<int64_t>>& rows) {
    const size_t columns = rows[0].size();
    std::vector<double> column_sums(columns, 0);
    std::vector<double> row_sums(rows.size(), 0);
    double total = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < columns; ++c) {
            column_sums[c] += static_cast<double>(rows[r][c]);
            row_sums[r] += static_cast<double>(rows[r][c]);
            total += static_cast<double>(rows[r][c]);
        }
    }
    double sum = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < columns; ++c) {
            if (column_sums[c] == 0) continue;
            const double expected = row_sums[r] * column_sums[c] / total;
            sum += (static_cast<double>(rows[r][c]) - expected) *
                   (static_cast<double>(rows[r][c]) - expected) / expected;
        }
    }
    return sum;
}

// The pool's items one by one, each with its cell: every subset of the part's size is drawn,
// and the share whose table reaches the observed statistic is the p-value.
double subset_p(const std::vector<int64_t>& part, const std::vector<int64_t>& pool) {
    std::vector<size_t> cell_of;
    int64_t drawn = 0;
    for (size_t c = 0; c < pool.size(); ++c) {
        for (int64_t k = 0; k < pool[c]; ++k) cell_of.push_back(c);
        drawn += part[c];
    }
    const auto rest_of = [&](const std::vector<int64_t>& in) {
        std::vector<int64_t> rest(pool.size());
        for (size_t c = 0; c < pool.size(); ++c) rest[c] = pool[c] - in[c];
        return rest;
    };
    const double observed = table_chi_square({part, rest_of(part)});
    const size_t n = cell_of.size();
    int64_t subsets = 0;
    int64_t reaching = 0;
    for (uint32_t mask = 0; mask < (1u << n); ++mask) {
        if (std::popcount(mask) != drawn) continue;
        std::vector<int64_t> in(pool.size(), 0);
        for (size_t i = 0; i < n; ++i) {
            if (mask & (1u << i)) ++in[cell_of[i]];
        }
        ++subsets;
        if (table_chi_square({in, rest_of(in)}) >= observed - 1e-9) ++reaching;
    }
    return static_cast<double>(reaching) / static_cast<double>(subsets);
}

}  // namespace

// Quantiles from printed tables (upper 5 %, 1 % and 0.1 % points), and the density integrated.
TEST(ChiSquare, TailMatchesTablesAndTheDensity) {
    const struct {
        int degrees;
        double x;
        double p;
    } quantiles[] = {
        {1, 3.841459, 0.05},  {1, 6.634897, 0.01},   {1, 10.827566, 0.001}, {2, 5.991465, 0.05},
        {2, 9.210340, 0.01},  {3, 7.814728, 0.05},   {3, 11.344867, 0.01},  {4, 9.487729, 0.05},
        {4, 13.276704, 0.01}, {4, 18.466827, 0.001}, {5, 11.070498, 0.05},  {7, 18.475307, 0.01},
    };
    for (const auto& q : quantiles) {
        EXPECT_NEAR(chi_square_above(q.x, q.degrees), q.p, q.p * 1e-5)
            << q.degrees << " degrees at " << q.x;
    }
    for (int degrees = 1; degrees <= 6; ++degrees) {
        for (const double x : {0.3, 1.0, 2.5, 7.0, 15.0, 30.0}) {
            const double integrated = chi_square_tail_by_integration(x, degrees);
            EXPECT_NEAR(chi_square_above(x, degrees), integrated, 1e-9 + 1e-7 * integrated)
                << degrees << " degrees at " << x;
        }
    }
    EXPECT_EQ(chi_square_above(0.0, 3), 1.0);
}

// Small pools, so that every subset can be drawn: the exact p-value is the share of subsets
// whose table is at least as far from the pool's rates as the part's.
TEST(PartCellsTest, ExactPMatchesEverySubsetDrawn) {
    const struct {
        std::vector<int64_t> part;
        std::vector<int64_t> pool;
    } cases[] = {
        {{2, 0, 0, 2, 1}, {3, 5, 0, 2, 4}},   // a cell the pool never saw
        {{0, 0, 5, 0, 0}, {1, 2, 10, 2, 1}},  // the part all in the common cell
        {{0, 3, 0, 0, 0}, {0, 3, 12, 1, 0}},  // the part all in a rare cell
        {{1, 1, 1, 1, 1}, {3, 3, 3, 3, 4}},   // the part as spread as the pool
        {{4, 0, 0, 0, 2}, {5, 1, 4, 3, 3}},  {{0, 0, 6, 0, 0}, {0, 0, 14, 0, 2}},  // two cells
    };
    for (const auto& c : cases) {
        const CellsTest test = part_cells_test(c.part, c.pool);
        ASSERT_TRUE(test.exact);
        const std::vector<int64_t> rest = [&] {
            std::vector<int64_t> r;
            for (size_t k = 0; k < c.pool.size(); ++k) r.push_back(c.pool[k] - c.part[k]);
            return r;
        }();
        EXPECT_NEAR(test.statistic, table_chi_square({c.part, rest}), 1e-9);
        EXPECT_NEAR(test.p, subset_p(c.part, c.pool), 1e-9)
            << c.part[0] << c.part[1] << c.part[2] << c.part[3] << c.part[4];
    }
}

// Enough pairs in every cell: the statistic is the table's and its p comes from the
// distribution with one degree fewer than the cells; with one cell there is nothing to test.
TEST(PartCellsTest, LargeCountsUseTheDistribution) {
    const std::vector<int64_t> part = {30, 60, 100, 50, 20};
    const std::vector<int64_t> pool = {100, 300, 600, 300, 100};
    std::vector<int64_t> rest;
    for (size_t k = 0; k < pool.size(); ++k) rest.push_back(pool[k] - part[k]);
    const CellsTest test = part_cells_test(part, pool);
    EXPECT_FALSE(test.exact);
    EXPECT_EQ(test.cells, 5);
    EXPECT_NEAR(test.statistic, table_chi_square({part, rest}), 1e-9);
    EXPECT_NEAR(test.p, chi_square_above(table_chi_square({part, rest}), 4), 1e-12);

    const std::vector<int64_t> one_cell_part = {0, 0, 40, 0, 0};
    const std::vector<int64_t> one_cell_pool = {0, 0, 400, 0, 0};
    const CellsTest single = part_cells_test(one_cell_part, one_cell_pool);
    EXPECT_EQ(single.cells, 1);
    EXPECT_EQ(single.p, 1.0);
}

// Too many tables to sum: the sparsest cell merges into its sparser neighbour until the sum is
// small enough, and the result is the test of the merged counts.
TEST(PartCellsTest, SparseCellsMergeWhenTablesAreTooMany) {
    // Four sparse cells of 40 beside one of 1,840: 41^4 tables, more than the budget.
    const std::vector<int64_t> part = {9, 2, 180, 5, 4};
    const std::vector<int64_t> pool = {40, 40, 1840, 40, 40};
    const CellsTest test = part_cells_test(part, pool);
    // The first of the sparsest (cell 0) goes into its only neighbour; 81 x 41 x 41 is few
    // enough.
    const std::vector<int64_t> merged_part = {11, 180, 5, 4};
    const std::vector<int64_t> merged_pool = {80, 1840, 40, 40};
    const CellsTest merged = part_cells_test(merged_part, merged_pool);
    EXPECT_EQ(test.cells, 4);
    EXPECT_TRUE(test.exact);
    EXPECT_EQ(test.statistic, merged.statistic);
    EXPECT_EQ(test.p, merged.p);
    EXPECT_GT(test.p, 0.0);
    EXPECT_LT(test.p, 1.0);
}

// Fisher's one-sided test against every subset of a small pool of games drawn.
TEST(ExcessRate, MatchesEverySubsetDrawn) {
    const struct {
        int64_t part_events, part_trials, pool_events, pool_trials;
    } cases[] = {{3, 5, 4, 14}, {0, 5, 4, 14}, {5, 5, 6, 14}, {1, 7, 1, 14}, {2, 4, 9, 13}};
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.pool_trials);
        int64_t subsets = 0;
        int64_t reaching = 0;
        for (uint32_t mask = 0; mask < (1u << n); ++mask) {
            if (std::popcount(mask) != c.part_trials) continue;
            ++subsets;
            // The first pool_events items are the events.
            const int events = std::popcount(mask & ((1u << c.pool_events) - 1));
            if (events >= c.part_events) ++reaching;
        }
        EXPECT_NEAR(excess_rate_p(c.part_events, c.part_trials, c.pool_events, c.pool_trials),
                    static_cast<double>(reaching) / static_cast<double>(subsets), 1e-12)
            << c.part_events << " of " << c.part_trials;
    }
}

// Worked by hand: sorted 0.005, 0.01, 0.03, 0.04 times 4, 3, 2, 1, each no smaller than the
// one before.
TEST(Holm, AdjustsInTheOrderGiven) {
    const std::vector<double> p = {0.01, 0.04, 0.03, 0.005, 0.9};
    const std::vector<double> adjusted = holm_adjusted(p);
    const std::vector<double> expected = {0.04, 0.09, 0.09, 0.025, 0.9};
    ASSERT_EQ(adjusted.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(adjusted[k], expected[k], 1e-15);
    EXPECT_TRUE(holm_adjusted(std::vector<double>{}).empty());
}
