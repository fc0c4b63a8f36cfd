/*
 * Tests the from-to line against each blocker circle of hero in turn, stopping at the first that
 * blocks.
 */
#include "nav/clearance.h"

#include "nav/blockers.h"
#include "nav/segment.h"

bool is_segment_clear(Vec2 from, const WorldState& state, Vec2 to, int32_t hero) {
    const SegmentLine line = make_segment_line(from, to);
    return !find_blocker_circle(state, hero, [&](Vec2 centre, double radius) {
        return circle_blocks(line, centre, radius);
    });
}
