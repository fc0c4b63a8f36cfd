#include "nav/waypoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "far_state.h"
#include "nav/clearance.h"
#include "nav/search.h"
#include "vector_paths.h"

namespace {

constexpr double diagonal = 200.0 * 0.7071;  // 141.42 as the literal 0.7071 makes it

struct Nodes {
    Vec2 points[node_capacity];
    int32_t codes[node_capacity];
};

struct Search {
    Vec2 answer;
    SearchTrace trace;
    std::unique_ptr<Nodes> store;
};

Search run(int32_t hero, const WorldState& state, Vec2 target) {
    Search s{};
    s.store = std::make_unique<Nodes>();
    s.trace.points = s.store->points;
    s.trace.codes = s.store->codes;
    s.answer = plan_waypoint_traced(hero, state, target, &s.trace);
    // The traced run is the product answer itself.
    const Vec2 plain = plan_waypoint(hero, state, target);
    EXPECT_EQ(std::memcmp(&plain, &s.answer, sizeof plain), 0);
    return s;
}

void expect_point(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
}

// Hero 0 far below the target, cut off from it and from every first ray end by the home
// circle, which stops no ray.
WorldState open_field(Vec2 target) {
    WorldState state = far_state();
    state.heroes[0].pos = {target.x, target.y - 1000};
    state.home_point = {target.x, target.y - 500};
    return state;
}

TEST(WaypointSearch, ClearDirectLineAnswersTheTargetWithoutNodes) {
    WorldState state = far_state();
    state.heroes[1].pos = {100, 100};
    const Search s = run(1, state, {400, -250});
    EXPECT_EQ(s.trace.end, SearchEnd::direct);
    EXPECT_EQ(s.trace.newest, 0);
    expect_point(s.answer, {400, -250}, "answer");

    // A hero standing on its target, even inside a blocker, is a zero-length segment.
    state.obstacles[0] = {100, 100};
    state.obstacle_count = 1;
    const Search on_target = run(1, state, {100, 100});
    EXPECT_EQ(on_target.trace.end, SearchEnd::direct);
}

TEST(WaypointSearch, OpenFieldRayOrder) {
    const Vec2 t{30, -20};
    const Search s = run(0, open_field(t), t);
    ASSERT_GE(s.trace.newest, 8);
    const Vec2 expected[8] = {{t.x + 200, t.y},
                              {t.x - 200, t.y},
                              {t.x + diagonal, t.y + diagonal},
                              {t.x - diagonal, t.y - diagonal},
                              {t.x, t.y + 200},
                              {t.x, t.y - 200},
                              {t.x + diagonal, t.y - diagonal},
                              {t.x - diagonal, t.y + diagonal}};
    const int32_t codes[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    expect_point(s.store->points[0], t, "node 0");
    EXPECT_EQ(s.store->codes[0], -1);
    for (int j = 0; j < 8; ++j) {
        expect_point(s.store->points[j + 1], expected[j], "first expansion");
        EXPECT_EQ(s.store->codes[j + 1], codes[j]) << j;
    }
    EXPECT_NEAR(diagonal, 141.42, 1e-9);
}

TEST(WaypointSearch, NodeBesideAnObstacle) {
    // Target (0, 300) with an obstacle at (50, 300): +x rays are inside its circle, and the
    // centre abeam on axis 2 counts as behind.
    const Vec2 t{0, 300};
    WorldState state = open_field(t);
    state.obstacles[0] = {50, 300};
    state.obstacle_count = 1;
    const Search s = run(0, state, t);
    ASSERT_GE(s.trace.newest, 4);
    expect_point(s.store->points[1], {-200, 300}, "axis 0 backward");
    EXPECT_EQ(s.store->codes[1], 4);
    expect_point(s.store->points[2], {-diagonal, 300 - diagonal}, "axis 1 backward");
    EXPECT_EQ(s.store->codes[2], 5);
    expect_point(s.store->points[3], {0, 500}, "axis 2 forward");
    EXPECT_EQ(s.store->codes[3], 2);
    expect_point(s.store->points[4], {-diagonal, 300 + diagonal}, "axis 3 backward");
    EXPECT_EQ(s.store->codes[4], 7);
    EXPECT_NE(s.store->codes[5], -1);  // the next node comes from node 1's expansion
    EXPECT_EQ(s.store->points[5].x, -400);
}

TEST(WaypointSearch, NodeOnTheCircleCastsNoRayInward) {
    // Target (0, 100) with an obstacle at (0, 0): the target lies on the circle, so the -y ray
    // and both diagonal rays leading below it have free distance 0 and are not cast.
    const Vec2 t{0, 100};
    WorldState state = far_state();
    state.heroes[0].pos = {0, 1100};
    state.home_point = {0, 600};
    state.obstacles[0] = {0, 0};
    state.obstacle_count = 1;
    const Search s = run(0, state, t);
    ASSERT_GE(s.trace.newest, 6);
    const int32_t codes[6] = {-1, 0, 4, 1, 2, 7};
    for (int j = 0; j < 6; ++j) EXPECT_EQ(s.store->codes[j], codes[j]) << j;
    expect_point(s.store->points[4], {0, 300}, "axis 2 forward");
}

TEST(WaypointSearch, WorkedCase) {
    WorldState state = far_state();
    state.heroes[0].pos = {0, -300};
    state.obstacles[0] = {0, 0};
    state.obstacle_count = 1;
    const Search s = run(0, state, {0, 300});
    EXPECT_EQ(s.trace.end, SearchEnd::found);
    expect_point(s.answer, {400, 300}, "answer");
    ASSERT_EQ(s.trace.newest, 9);
    EXPECT_EQ(s.trace.head, 1);
    const Vec2 first[8] = {
        {200, 300}, {-200, 300}, {diagonal, 300 + diagonal}, {-diagonal, 300 - diagonal},
        {0, 500},   {0, 100},    {diagonal, 300 - diagonal}, {-diagonal, 300 + diagonal}};
    for (int j = 0; j < 8; ++j) {
        expect_point(s.store->points[j + 1], first[j], "target's expansion");
        EXPECT_FALSE(is_segment_clear({0, -300}, state, s.store->points[j + 1], 0)) << j;
    }
    expect_point(s.store->points[9], {400, 300}, "node 9");
    EXPECT_EQ(s.store->codes[9], 0);
}

// Obstacles in a tight ring: a hero inside cannot see out, a target inside cannot get out.
void ring(WorldState& state, Vec2 centre, int first) {
    for (int j = 0; j < 16; ++j) {
        const double angle = j * (2 * 3.14159265358979 / 16);
        state.obstacles[first + j] = {centre.x + 160 * std::cos(angle),
                                      centre.y + 160 * std::sin(angle)};
    }
    state.obstacle_count = first + 16;
}

TEST(WaypointSearch, BoxedInHeroEndsAtTheLimit) {
    WorldState state = far_state();
    state.heroes[2].pos = {-300, 250};
    ring(state, {-300, 250}, 0);
    const Search s = run(2, state, {700, -100});
    EXPECT_EQ(s.trace.end, SearchEnd::limit);
    EXPECT_GE(s.trace.newest, expansion_limit);
    EXPECT_LT(s.trace.newest, node_capacity);
    EXPECT_LE(s.trace.head, s.trace.newest);
    expect_point(s.answer, {700, -100}, "answer");
}

TEST(WaypointSearch, ExhaustedEnds) {
    // Target beyond the search disk: every ray end is dropped, so only node 0 is expanded.
    WorldState state = far_state();
    state.heroes[0].pos = {0, 0};
    state.home_point = {1000, 0};
    const Search outside = run(0, state, {2000, 0});
    EXPECT_EQ(outside.trace.end, SearchEnd::exhausted);
    EXPECT_EQ(outside.trace.newest, 0);
    EXPECT_EQ(outside.trace.head, 1);
    expect_point(outside.answer, {2000, 0}, "beyond the disk");

    // Target boxed in: the inside of the ring fills up and runs out.
    state = far_state();
    state.heroes[0].pos = {500, 500};
    ring(state, {0, 0}, 0);
    const Search boxed = run(0, state, {5, -5});
    EXPECT_EQ(boxed.trace.end, SearchEnd::exhausted);
    EXPECT_EQ(boxed.trace.head, boxed.trace.newest + 1);
    EXPECT_LT(boxed.trace.newest, expansion_limit);
    expect_point(boxed.answer, {5, -5}, "boxed target");
}

// Index of the first node of the target's expansion placed along `code`, or -1.
int find_code(const Search& s, int32_t code) {
    for (int j = 1; j <= s.trace.newest && j <= 8; ++j)
        if (s.store->codes[j] == code) return j;
    return -1;
}

TEST(WaypointSearch, RayBlockerThresholds) {
    struct Case {
        Vec2 obstacle;
        int32_t code;  // the ray looked at
        double end_y;  // where it ends; NaN: not cast
    };
    const double not_cast = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{100, 150}, 2, 200},  // exactly 100 off the axis: no effect
        {{99.9, 150}, 2, 150 - std::sqrt(10000 - 99.9 * 99.9)},  // just inside: shortened
        {{0, 250}, 2, 150},                                      // 250 ahead on the axis line
        {{0, 0}, 6, not_cast},          // node on the centre: no backward ray
        {{std::nan(""), 150}, 2, 200},  // NaN never shortens
    };
    for (const Case& c : cases) {
        const Vec2 t{0, 0};
        WorldState state = far_state();
        state.heroes[0].pos = {-1000, 0};
        state.home_point = {-500, 0};
        state.obstacles[0] = c.obstacle;
        state.obstacle_count = 1;
        const Search s = run(0, state, t);
        const int j = find_code(s, c.code);
        if (std::isnan(c.end_y)) {
            EXPECT_EQ(j, -1) << c.obstacle.x << "," << c.obstacle.y;
            continue;
        }
        ASSERT_NE(j, -1) << c.obstacle.x << "," << c.obstacle.y;
        EXPECT_EQ(s.store->points[j].y, c.end_y) << c.obstacle.x << "," << c.obstacle.y;
    }
}

TEST(WaypointSearch, WhichCirclesStopRays) {
    struct Case {
        const char* name;
        void (*place)(WorldState&, Vec2);
        bool stops;
    };
    const Case cases[] = {
        {"obstacle", [](WorldState& s, Vec2 at) { s.obstacles[0] = at, s.obstacle_count = 1; },
         true},
        {"extra point", [](WorldState& s, Vec2 at) { s.extra_points[2] = at; }, true},
        {"other linked point", [](WorldState& s, Vec2 at) { s.linked_points[1] = at; }, true},
        {"own linked point", [](WorldState& s, Vec2 at) { s.linked_points[0] = at; }, false},
        {"other hero", [](WorldState& s, Vec2 at) { s.heroes[2].pos = at; }, true},
        {"rival", [](WorldState& s, Vec2 at) { s.rivals[1].pos = at; }, false},
        {"rival home point", [](WorldState& s, Vec2 at) { s.rival_home_point = at; }, false},
        {"obstacle with count -5",
         [](WorldState& s, Vec2 at) { s.obstacles[0] = at, s.obstacle_count = -5; }, false},
    };
    for (const Case& c : cases) {
        WorldState state = far_state();
        state.heroes[0].pos = {-1000, 0};
        state.home_point = {-500, 0};
        c.place(state, {0, 250});
        const Search s = run(0, state, {0, 0});
        const int j = find_code(s, 2);
        ASSERT_NE(j, -1) << c.name;
        EXPECT_EQ(s.store->points[j].y, c.stops ? 150 : 200) << c.name;
    }
}

TEST(WaypointSearch, ObstacleCountAboveTheRecordIsClamped) {
    WorldState state = far_state();
    state.heroes[0].pos = {0, -300};
    state.obstacles[obstacle_capacity - 1] = {0, 0};
    state.obstacle_count = obstacle_capacity;
    const Search at_capacity = run(0, state, {0, 300});
    for (int32_t count : {131, 5000, std::numeric_limits<int32_t>::max()}) {
        state.obstacle_count = count;
        const Search s = run(0, state, {0, 300});
        EXPECT_EQ(s.trace.end, at_capacity.trace.end) << count;
        EXPECT_EQ(s.trace.newest, at_capacity.trace.newest) << count;
        expect_point(s.answer, at_capacity.answer, "clamped");
    }
    expect_point(at_capacity.answer, {400, 300}, "same as the worked case");
}

// A point whose computed distance from the origin is exactly `limit` while its sum of squares
// lies one step off `limit`², found by nudging x and y: a squared comparison would judge it
// the other way.
Vec2 offset_at_exact_distance(double limit, double y0, bool sum_above) {
    const double wanted = std::nextafter(limit * limit, sum_above ? 1e300 : 0.0);
    for (int i = 0; i < 100000; ++i) {
        const double y = y0 + i * 0.001;
        const double x0 = std::sqrt(limit * limit - y * y);
        double x = std::nextafter(std::nextafter(x0, 0.0), 0.0);
        for (int step = 0; step < 5; ++step, x = std::nextafter(x, 1e300)) {
            const double sum = x * x + y * y;
            if (sum == wanted && std::sqrt(sum) == limit) return {x, y};
        }
    }
    ADD_FAILURE() << "no offset found for " << limit;
    return {0, 0};
}

// A store holding `earlier` as its target and then `others` nodes 20 apart far from the
// cases below, past the count at which the search starts its grid when `others` is large.
void start_with(NodeStore& store, Vec2 earlier, int32_t others, int32_t& newest, VectorPath path) {
    start_node_store(store, earlier);
    newest = 0;
    for (int32_t j = 0; j < others; ++j) {
        store.points[++newest] = {-800 + 20.0 * (j % 20), -700 + 20.0 * (j / 20)};
        ASSERT_TRUE(accept_node(store, newest, path)) << j;
    }
}

// The same thresholds whether the earlier node is scanned (a small store) or found in the
// grid, on every vector path.
TEST(AcceptNode, ThresholdsAreStrictOnTheDistanceItself) {
    auto store = std::make_unique<NodeStore>();
    struct Case {
        const char* name;
        Vec2 earlier;
        Vec2 node;
        bool stays;
    };
    const Vec2 near_ten = offset_at_exact_distance(node_spacing, 3.0, false);
    const Vec2 near_disk = offset_at_exact_distance(search_radius, 700.0, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"exactly 10 from an earlier node", {100, 100}, {110, 100}, true},
        {"just under 10", {100, 100}, {109.999, 100}, false},
        {"10 by the root, under 100 squared", {0, 0}, near_ten, true},
        {"the same, the other way", {0, 0}, {-near_ten.x, -near_ten.y}, true},
        {"in the next cell, under 10", {-3.5, 0.5}, {3.6, 0.5}, false},
        {"in the diagonal cell, under 10", {0, 0}, {6.9, 6.9}, false},
        {"exactly 1200 from the origin", {0, 0}, {0, -1200}, true},
        {"beyond 1200", {0, 0}, {1200.001, 0}, false},
        {"1200 by the root, over 1200 squared", {0, 0}, near_disk, true},
        {"NaN node", {0, 0}, {nan, 0}, true},
        {"NaN earlier node", {nan, nan}, {1, 1}, true},
        {"infinite node", {0, 0}, {-INFINITY, 0}, false},
    };
    for (VectorPath path : available_vector_paths()) {
        for (const int32_t others : {0, 100}) {
            for (const Case& c : cases) {
                int32_t newest = 0;
                start_with(*store, c.earlier, others, newest, path);
                store->points[++newest] = c.node;
                const int32_t before = newest;
                EXPECT_EQ(accept_node(*store, newest, path), c.stays)
                    << c.name << ", " << others << " others, " << vector_path_name(path);
                EXPECT_EQ(newest, c.stays ? before : before - 1) << c.name;
            }
        }
    }
}

// A store holding the target and `count` nodes 20 apart on a square lattice.
void fill_lattice(NodeStore& store, Vec2 target, int32_t count, int32_t& newest) {
    start_node_store(store, target);
    newest = 0;
    for (int32_t j = 0; j < count; ++j) {
        store.points[++newest] = {-800 + 20.0 * (j % 80), -800 + 20.0 * (j / 80)};
        ASSERT_TRUE(accept_node(store, newest, vector_path())) << j;
    }
}

// A ray end is checked against every earlier node, the target among them, whether the store
// is small or has grown large.
TEST(AcceptNode, ChecksEveryEarlierNode) {
    auto store = std::make_unique<NodeStore>();
    const Vec2 target{1000, 600};
    struct Probe {
        Vec2 node;
        bool stays;
    };
    const Probe probes[] = {
        {{-800 + 20.0 * 5 + 3, -800 + 4}, false},  // 5 from one lattice node only
        {{-800 + 6, -800 - 8}, true},              // exactly 10 from the first one
        {{-800 - 9.99, -800}, false},
        {{-800 + 10, -800 + 10}, true},  // between four nodes, 14.1 from each
        {{1003, 604}, false},            // 5 from the target
        {{1000, 610}, true},
    };
    for (VectorPath path : available_vector_paths()) {
        for (int32_t count : {20, 3000}) {
            for (const Probe& probe : probes) {
                int32_t newest = 0;
                fill_lattice(*store, target, count, newest);
                store->points[++newest] = probe.node;
                EXPECT_EQ(accept_node(*store, newest, path), probe.stays)
                    << count << " " << probe.node.x << "," << probe.node.y << " "
                    << vector_path_name(path);
                EXPECT_EQ(newest, probe.stays ? count + 1 : count);
            }
        }
    }
}

}  // namespace
