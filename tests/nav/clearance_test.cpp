/*
 * Checks is_segment_clear, which tells whether the straight path between two points avoids the
 * blocker circles of a state, given the moving hero's index. Each case starts from far_state and
 * places one blocker near the segment from (0, 0) to (1000, 0), then tries both directions. The
 * other tests cover edge inputs: a segment of zero length, NaN end points, hero indices outside 0
 * to 2, and obstacle counts that are negative or larger than the record.
 */
#include "nav/clearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "far_state.h"

namespace {

constexpr Vec2 from{0.0, 0.0};
constexpr Vec2 to{1000.0, 0.0};

struct BlockerCase {
    const char* name;
    void (*place)(WorldState&);
    bool clear;
};

void add_obstacle(WorldState& s, Vec2 at) {
    // Appends at obstacle_count and raises the count, so successive calls place obstacles in
    // order.
    s.obstacles[s.obstacle_count++] = at;
}

// clang-format off
const BlockerCase blocker_cases[] = {
    {"obstacle 50 off the line", [](WorldState& s) { add_obstacle(s, {500, 50}); }, false},
    {"obstacle exactly 100 off", [](WorldState& s) { add_obstacle(s, {500, 100}); }, true},
    {"obstacle on the segment", [](WorldState& s) { add_obstacle(s, {500, 0}); }, false},
    {"foot beyond the end", [](WorldState& s) { add_obstacle(s, {1050, 0}); }, true},
    {"start inside, foot before it", [](WorldState& s) { add_obstacle(s, {-30, 40}); }, true},
    {"centre on the end point", [](WorldState& s) { add_obstacle(s, {1000, 0}); }, true},
    {"home point, radius 150", [](WorldState& s) { s.home_point = {500, 120}; }, false},
    {"obstacle where the home point blocks",
     [](WorldState& s) { add_obstacle(s, {500, 120}); }, true},
    {"rival home point", [](WorldState& s) { s.rival_home_point = {500, -149}; }, false},
    {"other hero", [](WorldState& s) { s.heroes[1].pos = {500, 10}; }, false},
    {"moving hero itself", [](WorldState& s) { s.heroes[0].pos = {500, 10}; }, true},
    {"own linked point", [](WorldState& s) { s.linked_points[0] = {500, 10}; }, true},
    {"other linked point", [](WorldState& s) { s.linked_points[1] = {500, 10}; }, false},
    {"extra point", [](WorldState& s) { s.extra_points[2] = {500, 10}; }, false},
    {"rival", [](WorldState& s) { s.rivals[0].pos = {500, 0}; }, true},
    {"NaN centre", [](WorldState& s) { add_obstacle(s, {std::nan(""), 0}); }, true},
    {"NaN centre before a blocker",
     [](WorldState& s) {
         // The NaN obstacle comes first, so the test shows that an unusable centre is skipped and
         // the scan still reaches the real blocker behind it.
         add_obstacle(s, {std::nan(""), std::nan("")});
         add_obstacle(s, {500, 0});
     },
     false},
};
// clang-format on

TEST(SegmentClearance, BlockerTable) {
    // The table shows the limits: an obstacle blocks within 100 but not at exactly 100, and home
    // points block up to 150; a circle whose nearest point on the line lies at or beyond an end
    // does not block; the moving hero, its own linked point and the rivals never block.
    for (const BlockerCase& c : blocker_cases) {
        WorldState state = far_state();
        c.place(state);
        EXPECT_EQ(is_segment_clear(from, state, to, 0), c.clear) << c.name;
        // Swapping the ends gives the same answer for these exact cases.
        EXPECT_EQ(is_segment_clear(to, state, from, 0), c.clear) << c.name << " (reversed)";
    }
}

TEST(SegmentClearance, ZeroLengthSegmentIsClearEvenInsideACircle) {
    WorldState state = far_state();
    add_obstacle(state, {500, 0});
    state.home_point = {500, 0};
    // Both ends are the same point, so nothing blocks, even when that point lies inside an
    // obstacle and the home circle.
    EXPECT_TRUE(is_segment_clear({500, 0}, state, {500, 0}, 0));
    EXPECT_TRUE(is_segment_clear({510, 3}, state, {510, 3}, 0));
}

TEST(SegmentClearance, NaNEndpointIsClear) {
    WorldState state = far_state();
    add_obstacle(state, {500, 0});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN in either end makes the segment count as clear, despite an obstacle lying on the line.
    EXPECT_TRUE(is_segment_clear({nan, 0}, state, to, 0));
    EXPECT_TRUE(is_segment_clear(from, state, {1000, nan}, 0));
}

TEST(SegmentClearance, HeroOutsideZeroToTwoExcludesNothing) {
    WorldState state = far_state();
    state.heroes[0].pos = {500, 10};
    EXPECT_TRUE(is_segment_clear(from, state, to, 0));
    // Indices 3 and -1 are outside the heroes 0 to 2, so hero 0 and its linked point block like
    // anyone else's.
    EXPECT_FALSE(is_segment_clear(from, state, to, 3));
    state = far_state();
    state.linked_points[0] = {500, 10};
    EXPECT_FALSE(is_segment_clear(from, state, to, -1));
}

TEST(SegmentClearance, ObstacleCountZeroOrNegativeReadsNoObstacle) {
    // A count of zero or below reads no obstacle at all, while the other blockers, such as extra
    // points, still count.
    for (int32_t count : {0, -5, std::numeric_limits<int32_t>::min()}) {
        WorldState state = far_state();
        state.obstacles[0] = {500, 0};
        state.obstacle_count = count;
        EXPECT_TRUE(is_segment_clear(from, state, to, 0)) << count;
        state.extra_points[1] = {500, 0};
        EXPECT_FALSE(is_segment_clear(from, state, to, 0)) << count;
    }
}

TEST(SegmentClearance, ObstacleCountAboveTheRecordIsClampedToItsEntries) {
    // Counts above 130 are clamped to the record: the last entry is read and blocks, and nothing
    // beyond it is read.
    for (int32_t count : {130, 131, 1000, std::numeric_limits<int32_t>::max()}) {
        WorldState state = far_state();
        state.obstacle_count = count;
        EXPECT_TRUE(is_segment_clear(from, state, to, 0)) << count;
        state.obstacles[obstacle_capacity - 1] = {500, 0};
        EXPECT_FALSE(is_segment_clear(from, state, to, 0)) << count;
    }
}

}  // namespace
