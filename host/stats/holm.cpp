/*
 * Walks the p-values from smallest up, scaling each by how many remain and keeping a running
 * maximum.
 */
#include "host/stats/holm.h"

#include <algorithm>
#include <numeric>

std::vector<double> holm_adjusted(std::span<const double> p) {
    const size_t m = p.size();
    std::vector<size_t> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(m);
    double floor = 0;
    for (size_t k = 0; k < m; ++k) {
        // For example, p 0.01, 0.04, 0.03 become 0.03, 0.06, 0.06.
        floor = std::max(floor, std::min(1.0, static_cast<double>(m - k) * p[order[k]]));
        adjusted[order[k]] = floor;
    }
    return adjusted;
}
