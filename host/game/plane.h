// Plane arithmetic for the world: only +, -, *, / and sqrt, which IEEE 754 rounds the same
// way everywhere, so the world is bit-identical on every platform (no trigonometry).
#pragma once

#include <cmath>

#include "link/protocol.h"

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double k) {
    return {a.x * k, a.y * k};
}
inline bool operator==(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}
inline double length_of(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
inline bool is_finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
