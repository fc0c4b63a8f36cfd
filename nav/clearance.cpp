#include "nav/clearance.h"

#include "nav/segment.h"

bool is_segment_clear(Vec2 from, const WorldState& state, Vec2 to, int32_t hero) {
    const SegmentLine line = make_segment_line(from, to);
    const int32_t count = usable_obstacle_count(state);
    for (int32_t j = 0; j < count; ++j)
        if (circle_blocks(line, state.obstacles[j], blocker_radius)) return false;
    for (int32_t j = 0; j < hero_count; ++j)
        if (circle_blocks(line, state.extra_points[j], blocker_radius)) return false;
    for (int32_t j = 0; j < hero_count; ++j)
        if (j != hero && circle_blocks(line, state.linked_points[j], blocker_radius)) return false;
    for (int32_t j = 0; j < hero_count; ++j)
        if (j != hero && circle_blocks(line, state.heroes[j].pos, blocker_radius)) return false;
    if (circle_blocks(line, state.home_point, home_radius)) return false;
    if (circle_blocks(line, state.rival_home_point, home_radius)) return false;
    return true;
}
