// The route search timed without Google Benchmark, so that the cross build has it too and the
// Windows program can be timed under Wine: the product's search on each vector path and the
// plain reference search on the named states, medians of repeated runs, in one process.
// Usage: nav_timing [repetitions]   (default 15; the reference runs a third as often)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "nav/search.h"
#include "nav/vector_path.h"
#include "search_scenarios.h"
#include "tests/nav/reference/reference_nav.h"

namespace {

using SearchFn = Vec2 (*)(int32_t, const WorldState&, Vec2, SearchTrace*);

// Median time of one pass over the scenario's queries, in microseconds.
double median_us(const SearchScenario& scenario, SearchFn search, int repetitions) {
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (const HeroQuery& query : scenario.queries) {
            if (query.hero < 0) continue;
            volatile Vec2 answer = search(query.hero, scenario.state, query.target, nullptr);
            (void)answer;
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    std::printf("%-42s %12s %12s %12s %10s\n", "scenario", "avx2 us", "sse2 us", "reference us",
                "ref/best");
    for (const SearchScenario& scenario : search_scenarios()) {
        double on_path[2] = {0, 0};
        for (VectorPath path : {VectorPath::avx2, VectorPath::sse2}) {
            if (force_vector_path(path) != path) continue;
            on_path[path == VectorPath::avx2 ? 0 : 1] =
                median_us(scenario, &plan_waypoint_traced, repetitions);
        }
        force_vector_path(detected_vector_path());
        const double reference =
            median_us(scenario, &reference::plan_waypoint_traced, std::max(3, repetitions / 3));
        const double best = on_path[0] > 0 ? on_path[0] : on_path[1];
        std::printf("%-42s %12.1f %12.1f %12.1f %10.0f\n", scenario.name, on_path[0], on_path[1],
                    reference, reference / best);
    }
    return 0;
}
