/*
 * Caches one hero's blocker circles so segments from the hero are tested without rereading the
 * state: gather_hero_circles fills the set, and is_clear_from_hero tries the last blocking circle
 * first, then the rest, sorting them nearest first once.
 */
#include "nav/hero_circles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nav/segment.h"

namespace {

// Sorting pays only for searches that test many segments.
constexpr int32_t tests_before_sorting = 64;

void sort_nearest_first(HeroCircles& set) {
    struct Keyed {
        double key;
        Circle circle;
    };
    Keyed keyed[max_blocker_circles];
    for (int32_t j = 0; j < set.count; ++j) {
        const Circle& c = set.circles[j];
        const double dx = c.centre.x - set.hero_pos.x;
        const double dy = c.centre.y - set.hero_pos.y;
        // Distance from the hero to the circle's edge: a centre 300 away with radius 100 gives
        // 200.
        const double key = std::sqrt(dx * dx + dy * dy) - c.radius;
        keyed[j] = {std::isnan(key) ? std::numeric_limits<double>::infinity() : key,
                    c};  // NaN would break the ordering
    }
    std::sort(keyed, keyed + set.count,
              [](const Keyed& l, const Keyed& r) { return l.key < r.key; });
    for (int32_t j = 0; j < set.count; ++j) set.circles[j] = keyed[j].circle;
    // Sorting moves the circles, so the old index no longer names the last blocker.
    set.last_blocker = -1;
}

}  // namespace

void gather_hero_circles(const WorldState& state, int32_t hero, const Vec2* ray_blockers,
                         int32_t blocker_count, HeroCircles& out) {
    out.count = 0;
    for (int32_t j = 0; j < blocker_count; ++j)
        out.circles[out.count++] = {ray_blockers[j], blocker_radius};
    out.count = gather_home_circles(state, out.circles, out.count);
    out.hero_pos = state.heroes[hero].pos;
    out.last_blocker = -1;
    out.tests_before_sort = tests_before_sorting;
}

bool is_clear_from_hero(HeroCircles& set, Vec2 to) {
    // The counter only falls while positive, so the sort runs once, on the 64th test.
    if (set.tests_before_sort > 0 && --set.tests_before_sort == 0) sort_nearest_first(set);
    const SegmentLine line = make_segment_line(set.hero_pos, to);
    // Neighbouring nodes are mostly hidden behind the same circle.
    const int32_t last = set.last_blocker;
    if (last >= 0 && circle_blocks(line, set.circles[last].centre, set.circles[last].radius))
        return false;
    for (int32_t j = 0; j < set.count; ++j) {
        // Skips the circle already tried above.
        if (j != last && circle_blocks(line, set.circles[j].centre, set.circles[j].radius)) {
            set.last_blocker = j;
            return false;
        }
    }
    return true;
}
