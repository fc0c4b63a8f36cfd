#include <cmath>

#include "nav/search_constants.h"
#include "reference_nav.h"

namespace reference {

namespace {

// Line coefficients of the segment, computed once per call.
struct SegmentLine {
    Vec2 from;
    Vec2 to;
    double a, b, c, len;
};

// A circle blocks only when its centre is nearer than r to the line and the foot of the
// perpendicular falls strictly between the endpoints; any NaN makes both tests fail.
bool blocks(const SegmentLine& line, Vec2 centre, double radius) {
    const double distance = std::fabs(line.a * centre.x + line.b * centre.y - line.c) / line.len;
    if (!(distance < radius)) return false;
    const double m = line.b * centre.x - line.a * centre.y;
    const double side_from = (line.b * line.from.x - line.a * line.from.y) - m;
    const double side_to = (line.b * line.to.x - line.a * line.to.y) - m;
    return side_from * side_to < 0;
}

}  // namespace

bool is_segment_clear(Vec2 from, const WorldState& state, Vec2 to, int32_t hero) {
    SegmentLine line;
    line.from = from;
    line.to = to;
    line.a = from.y - to.y;
    line.b = to.x - from.x;
    line.c = line.a * from.x + line.b * from.y;
    line.len = std::sqrt(line.a * line.a + line.b * line.b);

    const int32_t count = usable_obstacle_count(state);
    for (int32_t j = 0; j < count; ++j)
        if (blocks(line, state.obstacles[j], blocker_radius)) return false;
    for (int32_t j = 0; j < hero_count; ++j)
        if (blocks(line, state.extra_points[j], blocker_radius)) return false;
    for (int32_t j = 0; j < hero_count; ++j)
        if (j != hero && blocks(line, state.linked_points[j], blocker_radius)) return false;
    for (int32_t j = 0; j < hero_count; ++j)
        if (j != hero && blocks(line, state.heroes[j].pos, blocker_radius)) return false;
    if (blocks(line, state.home_point, home_radius)) return false;
    if (blocks(line, state.rival_home_point, home_radius)) return false;
    return true;
}

}  // namespace reference
