// The waypoint search on named states: the product's search and the plain reference search
// side by side in one run, so their ratio holds on a noisy machine.
#include <benchmark/benchmark.h>

#include <string>

#include "link/turn.h"
#include "nav/search.h"
#include "search_scenarios.h"
#include "tactics/chase.h"
#include "tactics/homing.h"
#include "tests/nav/reference/reference_nav.h"

namespace {

using SearchFn = Vec2 (*)(int32_t, const WorldState&, Vec2, SearchTrace*);

// One iteration answers every query of the scenario, as a turn would.
void run_queries(benchmark::State& bench, const SearchScenario& scenario, SearchFn search) {
    int64_t nodes = 0;
    for (auto _ : bench) {
        nodes = 0;
        for (const HeroQuery& query : scenario.queries) {
            if (query.hero < 0) continue;
            SearchTrace trace{};
            benchmark::DoNotOptimize(search(query.hero, scenario.state, query.target, &trace));
            nodes += trace.newest + 1;
        }
    }
    bench.counters["nodes"] = static_cast<double>(nodes);
}

void run_decide(benchmark::State& bench, const SearchScenario& scenario, DecideFn decide) {
    const TurnMemory memory = fresh_turn_memory();
    for (auto _ : bench) benchmark::DoNotOptimize(decide(scenario.state, memory));
}

void register_all() {
    for (const SearchScenario& scenario : search_scenarios()) {
        const std::string name = std::string("plan_waypoint/") + scenario.name;
        benchmark::RegisterBenchmark((name + "/product").c_str(), run_queries, scenario,
                                     &plan_waypoint_traced)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/reference").c_str(), run_queries, scenario,
                                     &reference::plan_waypoint_traced)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* scenario :
         {"typical match state", "three heroes boxed in", "three heroes boxed in, full record"}) {
        const SearchScenario& s = search_scenario(scenario);
        benchmark::RegisterBenchmark((std::string("decide/") + scenario + "/homing").c_str(),
                                     run_decide, s, &homing::decide)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("decide/") + scenario + "/chase").c_str(),
                                     run_decide, s, &chase::decide)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
