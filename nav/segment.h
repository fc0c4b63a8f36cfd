// The exact test of one blocker circle against one segment, shared by the single clearance
// call and by the waypoint search. Keep the arithmetic as it stands: both must round alike.
#pragma once

#include <cmath>

#include "link/protocol.h"

// The segment's line: (a, b) is a normal, c its offset, len the segment's length.
struct SegmentLine {
    Vec2 from;
    Vec2 to;
    double a, b, c, len;
};

inline SegmentLine make_segment_line(Vec2 from, Vec2 to) {
    SegmentLine line;
    line.from = from;
    line.to = to;
    line.a = from.y - to.y;
    line.b = to.x - from.x;
    line.c = line.a * from.x + line.b * from.y;
    line.len = std::sqrt(line.a * line.a + line.b * line.b);
    return line;
}

// A circle blocks only when its centre is nearer than r to the line and the foot of the
// perpendicular falls strictly between the endpoints; any NaN makes both tests fail.
inline bool circle_blocks(const SegmentLine& line, Vec2 centre, double radius) {
    const double distance = std::fabs(line.a * centre.x + line.b * centre.y - line.c) / line.len;
    if (!(distance < radius)) return false;
    const double m = line.b * centre.x - line.a * centre.y;
    const double side_from = (line.b * line.from.x - line.a * line.from.y) - m;
    const double side_to = (line.b * line.to.x - line.a * line.to.y) - m;
    return side_from * side_to < 0;
}
