// Euclidean distance as the tactics measure it: the square root of the summed squared
// differences, so that results match bit for bit on every compiler.
#pragma once

#include <cmath>

#include "link/protocol.h"

inline double distance_between(Vec2 a, Vec2 b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
