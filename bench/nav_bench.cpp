// The waypoint search on named states: the product's search, on each vector path this
// processor has, and the plain reference search side by side in one run, so their ratio holds
// on a noisy machine; the check of ray ends against the stored nodes alone; whole turns.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "link/turn.h"
#include "nav/search.h"
#include "nav/vector_path.h"
#include "search_scenarios.h"
#include "tactics/chase.h"
#include "tactics/homing.h"
#include "tests/nav/reference/reference_nav.h"

namespace {

using SearchFn = Vec2 (*)(int32_t, const WorldState&, Vec2, SearchTrace*);

// Anything other than avx2 is named sse2, matching the only two paths paths_here returns.
const char* path_name(VectorPath path) {
    return path == VectorPath::avx2 ? "avx2" : "sse2";
}

// The detected path comes first: both paths when detection finds avx2, otherwise sse2 alone, so a
// benchmark is registered only for paths this processor can run.
std::vector<VectorPath> paths_here() {
    if (detected_vector_path() == VectorPath::avx2) return {VectorPath::avx2, VectorPath::sse2};
    return {VectorPath::sse2};
}

// One iteration answers every query of the scenario, as a turn would.
void run_queries(benchmark::State& bench, const SearchScenario& scenario, SearchFn search,
                 VectorPath path) {
    // Forced before the timed loop so every search in it runs on `path`, then set back to the
    // detected path once timing ends so nothing after this benchmark inherits the forced path.
    force_vector_path(path);
    int64_t nodes = 0;
    for (auto _ : bench) {
        // Reset each iteration, so the counter reports the nodes of one pass over the queries
        // rather than a sum over all iterations.
        nodes = 0;
        for (const HeroQuery& query : scenario.queries) {
            // Queries with a negative hero are skipped here, as they are when recording searches
            // for the node check.
            if (query.hero < 0) continue;
            SearchTrace trace{};
            benchmark::DoNotOptimize(search(query.hero, scenario.state, query.target, &trace));
            // newest is the index of the last node stored, so one more is the count: newest 41
            // adds 42 nodes.
            nodes += trace.newest + 1;
        }
    }
    bench.counters["nodes"] = static_cast<double>(nodes);
    force_vector_path(detected_vector_path());
}

// What one search checked: each expanded node's ray ends, then the nodes it stored.
struct RecordedSearch {
    Vec2 target;
    std::vector<EightEnds> ends;
    // The ray-end mask make_ray_ends returned for each expanded node; its set bits are the ends
    // counted in run_node_check.
    std::vector<uint32_t> cast;
    std::vector<int32_t> stored_until;  // the last node stored by each expanded node
    // Every node the search stored, in order, copied into the store as the replay reaches it.
    std::vector<Vec2> points;
};

// Records a search from its trace: the nodes it expanded are cast again.
RecordedSearch record_search(const SearchScenario& scenario, const HeroQuery& query) {
    // The trace writes into these arrays, so they are allocated together on the heap and outlive
    // the traced search.
    struct Nodes {
        Vec2 points[node_capacity];
        int32_t codes[node_capacity];
        int32_t parents[node_capacity];
    };
    auto nodes = std::make_unique<Nodes>();
    SearchTrace trace{};
    trace.points = nodes->points;
    trace.codes = nodes->codes;
    trace.parents = nodes->parents;
    plan_waypoint_traced(query.hero, scenario.state, query.target, &trace);
    auto blockers = std::make_unique<RayBlockers>();
    // The blockers are bucketed for the same hero and state as the search, so the recasts below
    // meet the same obstacles.
    bucket_ray_blockers(scenario.state, query.hero, *blockers);
    RecordedSearch recorded;
    recorded.target = query.target;
    recorded.points.assign(nodes->points, nodes->points + trace.newest + 1);
    int32_t stored = 0;
    // Heads run from the root to the last node expanded, never past the last node stored.
    for (int32_t head = 0; head <= trace.head && head <= trace.newest; ++head) {
        FreeDistances free[4];
        // Recording always casts on sse2; only dropped_ends in the timed loop runs on the path
        // under test.
        cast_rays(*blockers, nodes->points[head], free, VectorPath::sse2);
        EightEnds ends;
        recorded.cast.push_back(make_ray_ends(nodes->points[head], nodes->codes[head], free, ends));
        recorded.ends.push_back(ends);
        while (stored < trace.newest && nodes->parents[stored + 1] == head) ++stored;
        recorded.stored_until.push_back(stored);
    }
    return recorded;
}

// The check of ray ends against the stored nodes alone, as the search makes it, with the
// nodes stored as the search stored them.
void run_node_check(benchmark::State& bench, const SearchScenario& scenario, VectorPath path) {
    // Every search is recorded before timing begins, so only the checks are measured.
    std::vector<RecordedSearch> searches;
    for (const HeroQuery& query : scenario.queries)
        if (query.hero >= 0) searches.push_back(record_search(scenario, query));
    auto store = std::make_unique<NodeStore>();
    int64_t ends = 0;
    for (auto _ : bench) {
        ends = 0;
        for (const RecordedSearch& search : searches) {
            start_node_store(*store, search.target);
            // The store holds newest + 1 nodes, so it starts with one.
            int32_t newest = 0;
            for (size_t head = 0; head < search.ends.size(); ++head) {
                benchmark::DoNotOptimize(
                    dropped_ends(*store, newest + 1, search.ends[head], search.cast[head], path));
                ends += std::popcount(search.cast[head]);
                // Then the nodes that expansion stored are added one at a time, so the next head
                // sees the same store the search saw.
                while (newest < search.stored_until[head]) {
                    ++newest;
                    store->points[newest] = search.points[newest];
                    file_stayed(*store, newest);
                }
            }
        }
    }
    bench.counters["ends"] = static_cast<double>(ends);
}

void run_decide(benchmark::State& bench, const SearchScenario& scenario, DecideFn decide) {
    // memory is const and passed unchanged each iteration, so every call decides from the same
    // fresh memory.
    const TurnMemory memory = fresh_turn_memory();
    for (auto _ : bench) benchmark::DoNotOptimize(decide(scenario.state, memory));
}

void register_all() {
    for (const SearchScenario& scenario : search_scenarios()) {
        const std::string name = std::string("plan_waypoint/") + scenario.name;
        for (VectorPath path : paths_here()) {
            // On an avx2 machine this yields "/product" for avx2 and "/product-sse2"; on an sse2
            // machine only "/product".
            const std::string product = path == detected_vector_path()
                                            ? "/product"
                                            : std::string("/product-") + path_name(path);
            benchmark::RegisterBenchmark((name + product).c_str(), run_queries, scenario,
                                         &plan_waypoint_traced, path)
                ->Unit(benchmark::kMicrosecond);
        }
        // The reference search is timed once per scenario, on the detected path, under
        // "/reference".
        benchmark::RegisterBenchmark((name + "/reference").c_str(), run_queries, scenario,
                                     &reference::plan_waypoint_traced, detected_vector_path())
            ->Unit(benchmark::kMicrosecond);
    }
    for (const char* scenario : {"three heroes boxed in", "three heroes boxed in, full record"}) {
        for (VectorPath path : paths_here())
            benchmark::RegisterBenchmark(
                (std::string("node_check/") + scenario + "/" + path_name(path)).c_str(),
                run_node_check, search_scenario(scenario), path)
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
    // Arguments the library does not recognise end the run with status 1 before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
