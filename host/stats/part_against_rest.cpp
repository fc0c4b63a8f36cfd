#include "host/stats/part_against_rest.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/stats/chi_square.h"

namespace {

double log_choose(int64_t n, int64_t k) {
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

struct Cell {
    int64_t part;
    int64_t pool;
};

// The part's size and the pool's: every table compared has both.
struct Margins {
    int64_t part;
    int64_t pool;
};

double expected_in_part(int64_t cell_pool, Margins m) {
    return static_cast<double>(m.part) * static_cast<double>(cell_pool) /
           static_cast<double>(m.pool);
}

double expected_in_rest(int64_t cell_pool, Margins m) {
    return static_cast<double>(m.pool - m.part) * static_cast<double>(cell_pool) /
           static_cast<double>(m.pool);
}

// A cell's share of the statistic when the part holds x of its pool: the part's row and the
// rest's differ from what they expect by the same amount.
double cell_term(int64_t x, int64_t cell_pool, Margins m) {
    const double d = static_cast<double>(x) - expected_in_part(cell_pool, m);
    return d * d / expected_in_part(cell_pool, m) + d * d / expected_in_rest(cell_pool, m);
}

double statistic(const std::vector<Cell>& cells, Margins m) {
    double sum = 0;
    for (const Cell& c : cells) sum += cell_term(c.part, c.pool, m);
    return sum;
}

bool expected_at_least_5(const std::vector<Cell>& cells, Margins m) {
    for (const Cell& c : cells) {
        if (expected_in_part(c.pool, m) < 5 || expected_in_rest(c.pool, m) < 5) return false;
    }
    return true;
}

// What the part can hold of a cell in any table with these margins.
struct Range {
    int64_t low;
    int64_t high;
};

Range cell_range(const Cell& c, Margins m) {
    return {std::max<int64_t>(0, m.part - (m.pool - c.pool)), std::min(c.pool, m.part)};
}

int64_t width(Range r) {
    return r.high - r.low + 1;
}

// At most how many tables share these margins: the ranges of all cells but the widest (which
// the others fix), and no more than the ways to split the part into the cells.
double table_count_bound(const std::vector<Cell>& cells, Margins m) {
    double product = 1;
    int64_t widest = 0;
    for (const Cell& c : cells) {
        const int64_t w = width(cell_range(c, m));
        product *= static_cast<double>(w);
        widest = std::max(widest, w);
    }
    product /= static_cast<double>(widest);
    const double k = static_cast<double>(cells.size()) - 1;
    const double splits =
        std::exp(log_choose(m.part + static_cast<int64_t>(k), static_cast<int64_t>(k)));
    return std::min(product, splits);
}

// Every table with the margins, cell by cell, the widest cell last; each one's probability
// (the part drawn without replacement) added when its statistic reaches the observed one.
struct Enumeration {
    std::vector<Range> ranges;
    std::vector<std::vector<double>> log_ways;  // log C(cell pool, x), x from the range's low
    std::vector<std::vector<double>> terms;     // cell_term for the same x
    std::vector<int64_t> low_after;             // the lows and highs of the cells after each
    std::vector<int64_t> high_after;
    double log_tables;  // log C(pool, part)
    double observed;
    double p;
};

void enumerate(Enumeration& e, size_t k, int64_t left, double log_ways, double sum) {
    const Range& r = e.ranges[k];
    const int64_t low = std::max(r.low, left - e.high_after[k]);
    const int64_t high = std::min(r.high, left - e.low_after[k]);
    for (int64_t x = low; x <= high; ++x) {
        const double ways = log_ways + e.log_ways[k][x - r.low];
        const double reached = sum + e.terms[k][x - r.low];
        if (k + 1 < e.ranges.size()) {
            enumerate(e, k + 1, left - x, ways, reached);
        } else if (reached >= e.observed) {
            e.p += std::exp(ways - e.log_tables);
        }
    }
}

double exact_p(std::vector<Cell> cells, Margins m, double observed) {
    std::stable_sort(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) {
        return width(cell_range(a, m)) < width(cell_range(b, m));
    });
    Enumeration e{};
    // Tables that tie with the observed one, summed in another order, may differ in the
    // last bits: they count as reaching it.
    e.observed = observed - 1e-7 * std::max(1.0, observed);
    e.log_tables = log_choose(m.pool, m.part);
    for (const Cell& c : cells) {
        const Range r = cell_range(c, m);
        e.ranges.push_back(r);
        e.log_ways.emplace_back();
        e.terms.emplace_back();
        for (int64_t x = r.low; x <= r.high; ++x) {
            e.log_ways.back().push_back(log_choose(c.pool, x));
            e.terms.back().push_back(cell_term(x, c.pool, m));
        }
    }
    e.low_after.assign(cells.size(), 0);
    e.high_after.assign(cells.size(), 0);
    for (size_t k = cells.size() - 1; k > 0; --k) {
        e.low_after[k - 1] = e.low_after[k] + e.ranges[k].low;
        e.high_after[k - 1] = e.high_after[k] + e.ranges[k].high;
    }
    enumerate(e, 0, m.part, 0.0, 0.0);
    return std::min(e.p, 1.0);
}

// The outcome cells are ordered (a pair's points), so the sparsest merges into the sparser
// of its neighbours.
void merge_sparsest(std::vector<Cell>& cells) {
    size_t sparsest = 0;
    for (size_t k = 1; k < cells.size(); ++k) {
        if (cells[k].pool < cells[sparsest].pool) sparsest = k;
    }
    size_t into = sparsest == 0 ? 1 : sparsest - 1;
    if (sparsest > 0 && sparsest + 1 < cells.size() &&
        cells[sparsest + 1].pool < cells[sparsest - 1].pool)
        into = sparsest + 1;
    cells[into].part += cells[sparsest].part;
    cells[into].pool += cells[sparsest].pool;
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(sparsest));
}

}  // namespace

CellsTest part_cells_test(std::span<const int64_t> part, std::span<const int64_t> pool) {
    std::vector<Cell> cells;
    Margins m{0, 0};
    for (size_t k = 0; k < pool.size(); ++k) {
        m.part += part[k];
        m.pool += pool[k];
        if (pool[k] > 0) cells.push_back(Cell{part[k], pool[k]});
    }
    CellsTest test{0.0, static_cast<int32_t>(cells.size()), false, 1.0};
    if (m.part == 0 || m.part == m.pool) return test;
    for (;;) {
        test.cells = static_cast<int32_t>(cells.size());
        if (cells.size() < 2) {
            test.statistic = 0.0;
            return test;
        }
        test.statistic = statistic(cells, m);
        if (expected_at_least_5(cells, m)) {
            test.p = chi_square_above(test.statistic, test.cells - 1);
            return test;
        }
        if (table_count_bound(cells, m) <= exact_tables_at_most) {
            test.exact = true;
            test.p = exact_p(cells, m, test.statistic);
            return test;
        }
        merge_sparsest(cells);
    }
}

double excess_rate_p(int64_t part_events, int64_t part_trials, int64_t pool_events,
                     int64_t pool_trials) {
    if (part_events <= 0) return 1.0;
    const int64_t low = std::max(part_events, part_trials - (pool_trials - pool_events));
    const int64_t high = std::min(pool_events, part_trials);
    const double log_draws = log_choose(pool_trials, part_trials);
    double p = 0;
    for (int64_t x = low; x <= high; ++x) {
        p += std::exp(log_choose(pool_events, x) +
                      log_choose(pool_trials - pool_events, part_trials - x) - log_draws);
    }
    return std::min(p, 1.0);
}
