// The fast search against the plain one on many seeded states: every answer, end, node and
// direction code must match bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "far_state.h"
#include "nav/clearance.h"
#include "nav/search.h"
#include "nav/waypoint.h"
#include "search_scenarios.h"
#include "seeded_rng.h"
#include "tests/nav/reference/reference_nav.h"
#include "vector_paths.h"

namespace {

// These are the kinds of generated state that random_case builds: open has few obstacles, dense
// counts every obstacle slot, boxed_hero and boxed_target ring the hero or the target with
// obstacles, snapped puts coordinates on lattices, and odd_values corrupts counts, coordinates and
// the hero index.
enum class Family { open, dense, boxed_hero, boxed_target, snapped, odd_values };

// In snapped states both coordinates share one lattice step drawn from the list, so points often
// have exactly equal x or y values; the other families draw uniformly in the square of half-side
// extent.
Vec2 random_point(Rng& rng, Family family, double extent) {
    if (family == Family::snapped) {
        const double steps[] = {10, 50, 100, 150, 200, 300};
        const double step = steps[rng.below(6)];
        return {rng.snapped(-extent, extent, step), rng.snapped(-extent, extent, step)};
    }
    return {rng.in(-extent, extent), rng.in(-extent, extent)};
}

// Breaks a value in the ways the host could send it.
double odd_value(Rng& rng, double v) {
    switch (rng.below(6)) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            // Negative zero equals zero under == but not under the bitwise memcmp comparisons of
            // answers and nodes.
            return -0.0;
        case 4:
            // Scaling keeps the value finite but far outside the area searched, except when v is
            // zero.
            return v * 1e12;
        default:
            return v;
    }
}

// Only one coordinate of p is passed through odd_value; the other keeps its value.
void spoil(Rng& rng, Vec2& p) {
    if (rng.chance(50))
        p.x = odd_value(rng, p.x);
    else
        p.y = odd_value(rng, p.y);
}

// Appends obstacles evenly spaced on a circle around centre, starting at slot n and stopping at
// obstacle_capacity, and leaves n at the first free slot so the caller continues from there.
void ring_around(Rng& rng, WorldState& state, Vec2 centre, int& n) {
    const int count = 10 + rng.below(12);
    const double radius = rng.in(110, 190);
    const double turn = rng.in(0, 1);
    for (int j = 0; j < count && n < obstacle_capacity; ++j) {
        // The turn fraction rotates the whole ring: with count 10 and turn 0.5, slot 0 sits at 18
        // degrees and slot 1 at 54.
        const double angle = (j + turn) * (2 * 3.141592653589793 / count);
        state.obstacles[n++] = {centre.x + radius * std::cos(angle),
                                centre.y + radius * std::sin(angle)};
    }
}

struct Case {
    WorldState state;
    int32_t hero;
    Vec2 target;
};

Case random_case(Rng& rng, Family family) {
    Case c;
    // Starting from far_state puts every blocker this function does not overwrite far from the
    // area searched.
    c.state = far_state();
    WorldState& s = c.state;
    c.hero = rng.below(3);
    const double extent = family == Family::snapped ? 1200 : 1300;
    for (int j = 0; j < hero_count; ++j) {
        s.heroes[j].pos = random_point(rng, family, extent);
        s.rivals[j].pos = random_point(rng, family, extent);
        s.linked_points[j] = random_point(rng, family, extent);
        s.extra_points[j] = random_point(rng, family, extent);
    }
    s.home_point = random_point(rng, family, extent);
    s.rival_home_point = random_point(rng, family, extent);
    // Now and then the target comes from a wider square, so it can lie farther out than any other
    // point.
    c.target = rng.chance(10) ? random_point(rng, family, 2000) : random_point(rng, family, extent);

    int n = 0;
    switch (family) {
        case Family::open:
            n = rng.below(12);
            break;
        case Family::dense:
            n = obstacle_capacity;
            break;
        case Family::boxed_hero:
            ring_around(rng, s, s.heroes[c.hero].pos, n);
            break;
        case Family::boxed_target:
            ring_around(rng, s, c.target, n);
            break;
        case Family::snapped:
            n = rng.below(40);
            break;
        case Family::odd_values:
            n = rng.below(obstacle_capacity);
            break;
    }
    // Slots below first_random hold the ring, or far_state's distant point where the switch only
    // advanced n; random obstacles follow them.
    const int first_random = n;
    // Outside dense, wanted adds a random number of obstacles after first_random; both loops stop
    // at obstacle_capacity.
    const int wanted = family == Family::dense ? obstacle_capacity : n + rng.below(30);
    for (n = first_random; n < wanted && n < obstacle_capacity; ++n)
        s.obstacles[n] = random_point(rng, family, extent);
    // Unused entries are filled too: a count read past its value would show.
    for (int j = n; j < obstacle_capacity; ++j) s.obstacles[j] = random_point(rng, family, extent);
    s.obstacle_count = n;

    // The stored count is then replaced by a negative, zero, extreme or large value, or kept at n,
    // and one to four spoils hit obstacles, points, homes, the target or the hero index.
    if (family == Family::odd_values) {
        const int32_t counts[] = {-5,  0,    std::numeric_limits<int32_t>::min(),
                                  131, 1000, std::numeric_limits<int32_t>::max(),
                                  n};
        s.obstacle_count = counts[rng.below(7)];
        const int spoiled = 1 + rng.below(4);
        for (int j = 0; j < spoiled; ++j) {
            switch (rng.below(7)) {
                case 0:
                    spoil(rng, s.obstacles[rng.below(obstacle_capacity)]);
                    break;
                case 1:
                    spoil(rng, s.extra_points[rng.below(3)]);
                    break;
                case 2:
                    spoil(rng, s.linked_points[rng.below(3)]);
                    break;
                case 3:
                    spoil(rng, s.heroes[rng.below(3)].pos);
                    break;
                case 4:
                    spoil(rng, rng.chance(50) ? s.home_point : s.rival_home_point);
                    break;
                case 5:
                    spoil(rng, c.target);
                    break;
                default:
                    c.hero = rng.chance(50) ? c.hero : (rng.below(3));
                    break;
            }
        }
    }
    return c;
}

// These are the buffers the traces write nodes into; only the first newest + 1 entries of each are
// compared.
struct Nodes {
    Vec2 points[node_capacity];
    int32_t codes[node_capacity];
    int32_t parents[node_capacity];
};

// Runs both searches and requires the same answer, end, counts, nodes, codes and parents;
// the fast search runs in the build that notes parents, and its answer must be the agent's.
SearchEnd expect_same_search(const WorldState& state, int32_t hero, Vec2 target, const char* what) {
    // Static storage keeps these arrays off the stack and reuses them on every call, so entries
    // past newest may still hold an earlier case's nodes.
    static Nodes fast_nodes, plain_nodes;
    SearchTrace fast{};
    fast.points = fast_nodes.points;
    fast.codes = fast_nodes.codes;
    fast.parents = fast_nodes.parents;
    SearchTrace plain = fast;
    plain.points = plain_nodes.points;
    plain.codes = plain_nodes.codes;
    plain.parents = plain_nodes.parents;
    const Vec2 fast_answer = plan_waypoint_traced(hero, state, target, &fast);
    const Vec2 plain_answer = reference::plan_waypoint_traced(hero, state, target, &plain);
    // memcmp compares bit patterns: 0.0 and -0.0 differ here although == calls them equal, and two
    // NaNs with the same bits match although == calls them unequal.
    EXPECT_EQ(std::memcmp(&fast_answer, &plain_answer, sizeof(Vec2)), 0)
        << what << ": (" << fast_answer.x << ", " << fast_answer.y << ") vs (" << plain_answer.x
        << ", " << plain_answer.y << ")";
    EXPECT_EQ(fast.end, plain.end) << what;
    EXPECT_EQ(fast.newest, plain.newest) << what;
    EXPECT_EQ(fast.head, plain.head) << what;
    // Nodes are compared only when both searches stored the same number; otherwise the checks
    // above already report the mismatch.
    if (fast.newest == plain.newest) {
        const size_t n = static_cast<size_t>(plain.newest) + 1;
        EXPECT_EQ(std::memcmp(fast_nodes.points, plain_nodes.points, n * sizeof(Vec2)), 0) << what;
        EXPECT_EQ(std::memcmp(fast_nodes.codes, plain_nodes.codes, n * sizeof(int32_t)), 0) << what;
        EXPECT_EQ(std::memcmp(fast_nodes.parents, plain_nodes.parents, n * sizeof(int32_t)), 0)
            << what;
    }
    // The plain entry point answers as the traced one.
    const Vec2 untraced = plan_waypoint(hero, state, target);
    EXPECT_EQ(std::memcmp(&untraced, &fast_answer, sizeof(Vec2)), 0) << what;
    // The reference search's end is returned so the caller can tally how the searches ended.
    return plain.end;
}

// Each vector path on its own, forced: the SSE2 path stays tested where AVX2 is the default.
class FastSearchOnPath : public testing::TestWithParam<VectorPath> {
  protected:
    // AVX2 runs are skipped where the processor lacks AVX2; the ForcedVectorPath object keeps the
    // chosen path in force until TearDown resets it.
    void SetUp() override {
        if (GetParam() == VectorPath::avx2 && detected_vector_path() != VectorPath::avx2)
            GTEST_SKIP() << "this processor has no AVX2";
        forced_ = std::make_unique<ForcedVectorPath>(GetParam());
    }
    void TearDown() override { forced_.reset(); }

  private:
    std::unique_ptr<ForcedVectorPath> forced_;
};

INSTANTIATE_TEST_SUITE_P(Paths, FastSearchOnPath,
                         testing::Values(VectorPath::sse2, VectorPath::avx2),
                         [](const testing::TestParamInfo<VectorPath>& param) {
                             return std::string(vector_path_name(param.param));
                         });

TEST_P(FastSearchOnPath, SeededStates) {
    struct Batch {
        Family family;
        const char* name;
        int cases;
    };
    const Batch batches[] = {
        {Family::open, "open", 300},           {Family::dense, "dense", 150},
        {Family::boxed_hero, "boxed hero", 8}, {Family::boxed_target, "boxed target", 120},
        {Family::snapped, "snapped", 300},     {Family::odd_values, "odd values", 300},
    };
    // ends is indexed by the SearchEnd value read as an int; the printout reads 0 to 3 as direct,
    // found, exhausted and limit.
    int ends[4] = {};
    for (const Batch& batch : batches) {
        // Each family gets its own fixed seed, so case #i of a batch is the same on both paths and
        // does not depend on the batches before it.
        Rng rng{0x5eed0000u + static_cast<uint64_t>(batch.family)};
        for (int i = 0; i < batch.cases; ++i) {
            const Case c = random_case(rng, batch.family);
            const std::string what = std::string(batch.name) + " #" + std::to_string(i);
            ++ends[static_cast<int>(expect_same_search(c.state, c.hero, c.target, what.c_str()))];
            if (HasFailure()) return;  // one broken state says enough
        }
    }
    // The states must reach every way a search can end, or the comparison proves little.
    for (int end = 0; end < 4; ++end) EXPECT_GT(ends[end], 0) << "end " << end;
    std::printf("ends: direct %d, found %d, exhausted %d, limit %d\n", ends[0], ends[1], ends[2],
                ends[3]);
}

// Queries with a negative hero are skipped, since both searches index the hero array with that
// value.
TEST_P(FastSearchOnPath, BenchmarkScenarios) {
    for (const SearchScenario& scenario : search_scenarios()) {
        for (const HeroQuery& query : scenario.queries)
            if (query.hero >= 0)
                expect_same_search(scenario.state, query.hero, query.target, scenario.name);
    }
}

// Checks the straight-segment tests alone, over 4000 states cycling through four families, with
// the start point occasionally spoiled in odd_values states.
TEST(FastSearchMatchesPlainSearch, SegmentClearance) {
    Rng rng{42};
    const Family families[] = {Family::open, Family::dense, Family::snapped, Family::odd_values};
    for (int i = 0; i < 4000; ++i) {
        const Family family = families[i % 4];
        const Case c = random_case(rng, family);
        Vec2 from = random_point(rng, family, 1300);
        if (family == Family::odd_values && rng.chance(20)) spoil(rng, from);
        // Hero may be -1, which the reference test matches to no hero, so every linked point and
        // every hero then blocks.
        const int32_t hero = rng.below(5) - 1;
        EXPECT_EQ(is_segment_clear(from, c.state, c.target, hero),
                  reference::is_segment_clear(from, c.state, c.target, hero))
            << i;
    }
}

}  // namespace
