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
// Leaving it out is exact: such an entry distance would never replace a free distance.
constexpr double reach_squared = 317.0 * 317.0;

// Any point of a fine cell lies within 45.26 of the cell's centre, so a blocker that reaches
// a node of the cell lies within 317 + 45.26 of the centre.
constexpr double fine_reach_squared = 363.0 * 363.0;

int coarse_of(double v) { return static_cast<int>((v - coarse_grid_origin) / coarse_bucket_size); }

bool in_coarse_grid(Vec2 p) {
    const double end = coarse_grid_origin + coarse_grid_side * coarse_bucket_size;
    return p.x >= coarse_grid_origin && p.x < end && p.y >= coarse_grid_origin && p.y < end;
}

bool in_fine_grid(Vec2 p) {
    const double end = fine_grid_origin + fine_grid_side * fine_cell_size;
    return std::fabs(p.x) < end && std::fabs(p.y) < end;
}

int fine_cell_of(Vec2 p) {
    const int x = static_cast<int>((p.x - fine_grid_origin) / fine_cell_size);
    const int y = static_cast<int>((p.y - fine_grid_origin) / fine_cell_size);
    return y * fine_grid_side + x;
}

// Lists the blockers within reach of fine cell `cell`, from the coarse buckets around it:
// those cover 400 on every side of the cell's centre, and blockers outside the coarse grid
// lie farther than 400 from every centre.
void list_fine_cell(RayBlockers& blockers, int cell) {
    const Vec2 centre{fine_grid_origin + (cell % fine_grid_side + 0.5) * fine_cell_size,
                      fine_grid_origin + (cell / fine_grid_side + 0.5) * fine_cell_size};
    const int bx = coarse_of(centre.x);
    const int by = coarse_of(centre.y);
    const int32_t start = blockers.fine_used;
    int32_t n = start;
    for (int y = by - 1; y <= by + 1; ++y) {
        const int first = blockers.coarse_start[y * coarse_grid_side + bx - 1];
        const int end = blockers.coarse_start[y * coarse_grid_side + bx + 2];
        for (int j = first; j < end; ++j) {
            const Vec2 q = blockers.all[blockers.coarse[j]];
            const double dx = centre.x - q.x;
            const double dy = centre.y - q.y;
            if (dx * dx + dy * dy < fine_reach_squared) {
                if (n == fine_list_capacity) {
                    blockers.fine_start[cell] = -2;  // the scan of all blockers serves it
                    return;
                }
                blockers.fine_lists[n++] = blockers.coarse[j];
            }
        }
    }
    blockers.fine_start[cell] = static_cast<int16_t>(start);
    blockers.fine_count[cell] = static_cast<uint8_t>(n - start);
    blockers.fine_used = n;
}

// The terms of axis K that depend on the node alone, the same for every blocker.
struct AxisTerms {
    double l;       // a·P.x + b·P.y
    double n;       // √(a² + b²)
    double p_side;  // u·P.x + v·P.y
};

template <int K>
AxisTerms axis_terms(Vec2 p) {
    constexpr double a = axis_normal[K][0];
    constexpr double b = axis_normal[K][1];
    constexpr double u = axis_normal[(K + 2) % 4][0];
    constexpr double v = axis_normal[(K + 2) % 4][1];
    return {a * p.x + b * p.y, std::sqrt(a * a + b * b), u * p.x + v * p.y};
}

// Shortens both rays of axis K to where the axis line enters the circle around q. Every term
// is evaluated as it stands, zero coefficients included; a·Q.x + b·Q.y and u·Q.x + v·Q.y are
// the blocker's own and were worked out once. NaN never replaces a free distance because
// each comparison with it fails.
template <int K>
void shorten_axis(FreeDistances& free, const AxisTerms& terms, const RayBlocker& q, double squared) {
    const double d = std::fabs(q.line[K] - terms.l) / terms.n;
    if (!(d < blocker_radius)) return;
    const double t = std::sqrt(squared - d * d);
    const double e = t - std::sqrt(blocker_radius * blocker_radius - d * d);
    const double s = q.line[(K + 2) % 4] - terms.p_side;  // the side vector is axis K + 2's normal
    if (s > 0) {
        if (e < free.forward) free.forward = e;
    } else {
        if (e < free.backward) free.backward = e;
    }
}

struct NodeTerms {
    Vec2 p;
    AxisTerms axis[4];
};

// One blocker against all four axes; t of every axis comes from the same squared distance,
// (P.x - Q.x)² + (P.y - Q.y)².
void shorten_all(FreeDistances free[4], const NodeTerms& node, const RayBlocker& q) {
    const Vec2 p = node.p;
    const double squared = (p.x - q.centre.x) * (p.x - q.centre.x) + (p.y - q.centre.y) * (p.y - q.centre.y);
    if (!(squared < reach_squared)) return;
    shorten_axis<0>(free[0], node.axis[0], q, squared);
    shorten_axis<1>(free[1], node.axis[1], q, squared);
    shorten_axis<2>(free[2], node.axis[2], q, squared);
    shorten_axis<3>(free[3], node.axis[3], q, squared);
}

}  // namespace

void bucket_ray_blockers(const WorldState& state, int32_t hero, RayBlockers& out) {
    out.all_count = gather_ray_blockers(state, hero, out.all);
    for (int32_t j = 0; j < out.all_count; ++j) {
        const Vec2 q = out.all[j];
        out.terms[j].centre = q;
        for (int k = 0; k < 4; ++k) out.terms[j].line[k] = axis_normal[k][0] * q.x + axis_normal[k][1] * q.y;
    }
    constexpr int32_t buckets = coarse_grid_side * coarse_grid_side;
    int16_t count[buckets] = {};
    for (int32_t j = 0; j < out.all_count; ++j)
        if (in_coarse_grid(out.all[j])) ++count[coarse_of(out.all[j].y) * coarse_grid_side + coarse_of(out.all[j].x)];
    out.coarse_start[0] = 0;
    for (int32_t c = 0; c < buckets; ++c) out.coarse_start[c + 1] = static_cast<int16_t>(out.coarse_start[c] + count[c]);
    int16_t fill[buckets];
    for (int32_t c = 0; c < buckets; ++c) fill[c] = out.coarse_start[c];
    for (int32_t j = 0; j < out.all_count; ++j)
        if (in_coarse_grid(out.all[j]))
            out.coarse[fill[coarse_of(out.all[j].y) * coarse_grid_side + coarse_of(out.all[j].x)]++] = static_cast<uint8_t>(j);
    for (int16_t& start : out.fine_start) start = -1;
    out.fine_used = 0;
}

void cast_rays(RayBlockers& blockers, Vec2 p, FreeDistances free[4]) {
    // Each free distance ends as the least of 200 and the entry distances on its side,
    // whatever the order of the blockers.
    for (int k = 0; k < 4; ++k) free[k] = {ray_length, ray_length};
    const NodeTerms node{p, {axis_terms<0>(p), axis_terms<1>(p), axis_terms<2>(p), axis_terms<3>(p)}};
    int cell = -1;
    if (in_fine_grid(p)) {
        cell = fine_cell_of(p);
        if (blockers.fine_start[cell] == -1) list_fine_cell(blockers, cell);
    }
    if (cell < 0 || blockers.fine_start[cell] < 0) {
        // Far out (or NaN), which only the target can be, or no room left for lists.
        for (int32_t j = 0; j < blockers.all_count; ++j) shorten_all(free, node, blockers.terms[j]);
        return;
    }
    const uint8_t* list = blockers.fine_lists + blockers.fine_start[cell];
    for (int j = 0; j < blockers.fine_count[cell]; ++j) shorten_all(free, node, blockers.terms[list[j]]);
}
