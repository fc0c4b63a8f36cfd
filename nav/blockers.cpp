#include "nav/blockers.h"

#include <cmath>

namespace {

// A centre with an infinite or NaN coordinate gives an infinite or NaN line distance, which
// is never less than a radius: leaving such a circle out changes no segment and no ray.
bool is_finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

int32_t gather_ray_blockers(const WorldState& state, int32_t hero, Vec2* centres) {
    int32_t n = 0;
    find_ray_blocker(state, hero, [&](Vec2 c) {
        if (is_finite(c)) centres[n++] = c;
        return false;
    });
    return n;
}

int32_t gather_home_circles(const WorldState& state, Circle* circles, int32_t count) {
    find_home_circle(state, [&](Vec2 c) {
        if (is_finite(c)) circles[count++] = {c, home_radius};
        return false;
    });
    return count;
}
