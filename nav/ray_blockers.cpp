#include "nav/ray_blockers.h"

#include <cmath>

#include "nav/clearance.h"
#include "nav/waypoint.h"

namespace {

// The four ray axes, always visited in this order. The side vector of axis k is the line
// normal of axis (k + 2) mod 4.
constexpr double axis_normal[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};

// A blocker at least this far from a node cannot shorten its rays: with a line distance d
// below 100 the entry point lies at least sqrt(317² - 100²) - 100 > 200 along the axis.
constexpr double reach_squared = 317.0 * 317.0;

// Nodes this close to the origin have all nine buckets around them inside the grid, and
// every blocker outside the grid is more than 320 away from them.
constexpr double bucketed_extent = 1260.0;

int bucket_of(double v) { return static_cast<int>((v - ray_grid_origin) / ray_bucket_size); }

bool in_grid(Vec2 p) {
    const double end = ray_grid_origin + ray_grid_side * ray_bucket_size;
    return p.x >= ray_grid_origin && p.x < end && p.y >= ray_grid_origin && p.y < end;
}

// Shortens both rays of axis k through p to where the axis line enters the circle around q.
// Every term is evaluated as it stands, zero coefficients included, and NaN never replaces
// a free distance because each comparison with it fails.
void shorten_by(FreeDistances& free, Vec2 p, int k, Vec2 q) {
    const double a = axis_normal[k][0];
    const double b = axis_normal[k][1];
    const double u = axis_normal[(k + 2) % 4][0];
    const double v = axis_normal[(k + 2) % 4][1];
    const double l = a * p.x + b * p.y;
    const double n = std::sqrt(a * a + b * b);
    const double d = std::fabs(a * q.x + b * q.y - l) / n;
    if (!(d < blocker_radius)) return;
    const double t = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) - d * d);
    const double e = t - std::sqrt(blocker_radius * blocker_radius - d * d);
    const double s = (u * q.x + v * q.y) - (u * p.x + v * p.y);
    if (s > 0) {
        if (e < free.forward) free.forward = e;
    } else {
        if (e < free.backward) free.backward = e;
    }
}

}  // namespace

void bucket_ray_blockers(const WorldState& state, int32_t hero, RayBlockers& out) {
    out.all_count = gather_ray_blockers(state, hero, out.all);
    constexpr int32_t buckets = ray_grid_side * ray_grid_side;
    int16_t count[buckets] = {};
    for (int32_t j = 0; j < out.all_count; ++j)
        if (in_grid(out.all[j])) ++count[bucket_of(out.all[j].y) * ray_grid_side + bucket_of(out.all[j].x)];
    out.bucket_start[0] = 0;
    for (int32_t c = 0; c < buckets; ++c) out.bucket_start[c + 1] = static_cast<int16_t>(out.bucket_start[c] + count[c]);
    int16_t fill[buckets];
    for (int32_t c = 0; c < buckets; ++c) fill[c] = out.bucket_start[c];
    for (int32_t j = 0; j < out.all_count; ++j)
        if (in_grid(out.all[j])) out.bucketed[fill[bucket_of(out.all[j].y) * ray_grid_side + bucket_of(out.all[j].x)]++] = out.all[j];
}

int32_t blockers_near(const RayBlockers& blockers, Vec2 p, Vec2* nearby) {
    int32_t n = 0;
    if (!(std::fabs(p.x) <= bucketed_extent && std::fabs(p.y) <= bucketed_extent)) {
        // Far out (or NaN): only the target can be here, and it is expanded once.
        for (int32_t j = 0; j < blockers.all_count; ++j) nearby[n++] = blockers.all[j];
        return n;
    }
    const int bx = bucket_of(p.x);
    const int by = bucket_of(p.y);
    for (int y = by - 1; y <= by + 1; ++y) {
        const int first = blockers.bucket_start[y * ray_grid_side + bx - 1];
        const int end = blockers.bucket_start[y * ray_grid_side + bx + 2];
        for (int j = first; j < end; ++j) {
            const Vec2 q = blockers.bucketed[j];
            const double dx = p.x - q.x;
            const double dy = p.y - q.y;
            if (dx * dx + dy * dy < reach_squared) nearby[n++] = q;
        }
    }
    return n;
}

FreeDistances free_distances(const Vec2* centres, int32_t count, Vec2 p, int k) {
    // Each free distance ends as the least of 200 and the entry distances on its side,
    // whatever the order of the blockers.
    FreeDistances free{ray_length, ray_length};
    for (int32_t j = 0; j < count; ++j) shorten_by(free, p, k, centres[j]);
    return free;
}
