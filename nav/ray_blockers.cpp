#include "nav/ray_blockers.h"

#include <emmintrin.h>

#include <cmath>
#include <limits>

#include "nav/search_constants.h"

namespace {

// The four ray axes, always visited in this order. The side vector of axis k is the line
// normal of axis (k + 2) mod 4.
constexpr double axis_normal[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};

// A blocker at least this far from a node cannot shorten its rays. An entry distance
// e = t - √(10000 - d²) below 200 needs t < 200 + √(10000 - d²), so the squared distance
// t² + d² stays below 50000 + 400·√(10000 - d²), at most 300²; 301 leaves room for rounding.
// Leaving it out is exact: such an entry distance would never replace a free distance.
constexpr double reach_squared = 301.0 * 301.0;

// Any point of a fine cell lies within 45.26 of the cell's centre, so a blocker that reaches
// a node of the cell lies within 301 + 45.26 of the centre.
constexpr double fine_reach_squared = 347.0 * 347.0;

int coarse_of(double v) {
    return static_cast<int>((v - coarse_grid_origin) / coarse_bucket_size);
}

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

// The four axes are worked as two pairs of SSE2 lanes, (0, 2) and (1, 3). Each lane performs
// the scalar steps in their order, so every value matches the one-axis-at-a-time arithmetic
// bit for bit; what the lanes save is the branch on each axis's line distance, which no
// predictor guesses well.
constexpr int pair_axes[2][2] = {{0, 2}, {1, 3}};

// The terms of an axis pair that depend on the node alone, the same for every blocker.
struct AxisPair {
    __m128d l;       // a·P.x + b·P.y
    __m128d n;       // √(a² + b²)
    __m128d p_side;  // u·P.x + v·P.y
};

// Both free distances of an axis pair.
struct PairFree {
    __m128d forward;
    __m128d backward;
};

template <int K>
double axis_line(Vec2 p) {
    constexpr double a = axis_normal[K][0];
    constexpr double b = axis_normal[K][1];
    return a * p.x + b * p.y;
}

template <int K>
double axis_norm() {
    constexpr double a = axis_normal[K][0];
    constexpr double b = axis_normal[K][1];
    return std::sqrt(a * a + b * b);
}

template <int J>
AxisPair axis_pair(Vec2 p) {
    constexpr int k0 = pair_axes[J][0];
    constexpr int k1 = pair_axes[J][1];
    // The side vector of axis k is the normal of axis (k + 2) mod 4, the other of the pair.
    return {_mm_setr_pd(axis_line<k0>(p), axis_line<k1>(p)),
            _mm_setr_pd(axis_norm<k0>(), axis_norm<k1>()),
            _mm_setr_pd(axis_line<k1>(p), axis_line<k0>(p))};
}

__m128d select(__m128d mask, __m128d yes, __m128d no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// The line distances of Q from an axis pair's lines through P: d = |a·Q.x + b·Q.y - L| / n.
__m128d line_distance(const AxisPair& axes, const double (&q_line)[2]) {
    return _mm_div_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(_mm_load_pd(q_line), axes.l)),
                      axes.n);
}

// Shortens the rays of an axis pair to where each axis line enters the circle around Q:
//   d, counted only when d < 100;
//   e = √(squared - d²) - √(10000 - d²);
//   the forward distance takes e when s = (u·Q.x + v·Q.y) - (u·P.x + v·P.y) > 0, the backward
//   one otherwise, and only when e is less.
// A lane that does not count carries +inf, which is never less. MINPD returns its first
// operand only when that is less than the second, so a NaN e never replaces a distance.
void shorten_pair(PairFree& free, const AxisPair& axes, __m128d d, __m128d near,
                  const double (&q_side)[2], __m128d squared) {
    const __m128d infinity = _mm_set1_pd(std::numeric_limits<double>::infinity());
    const __m128d d_squared = _mm_mul_pd(d, d);
    const __m128d t = _mm_sqrt_pd(_mm_sub_pd(squared, d_squared));
    const __m128d e = _mm_sub_pd(
        t, _mm_sqrt_pd(_mm_sub_pd(_mm_set1_pd(blocker_radius * blocker_radius), d_squared)));
    const __m128d counted = select(near, e, infinity);
    const __m128d ahead =
        _mm_cmpgt_pd(_mm_sub_pd(_mm_load_pd(q_side), axes.p_side), _mm_setzero_pd());
    free.forward = _mm_min_pd(select(ahead, counted, infinity), free.forward);
    free.backward = _mm_min_pd(select(ahead, infinity, counted), free.backward);
}

struct NodeTerms {
    Vec2 p;
    AxisPair pair[2];
};

// One blocker against all four axes; t of every axis comes from the same squared distance,
// (P.x - Q.x)² + (P.y - Q.y)². A blocker whose distance from all four axis lines is 100 or
// more is left alone; otherwise both pairs are worked, which a predictor follows better.
void shorten_all(PairFree free[2], const NodeTerms& node, const RayBlocker& q) {
    const Vec2 p = node.p;
    const double squared =
        (p.x - q.centre.x) * (p.x - q.centre.x) + (p.y - q.centre.y) * (p.y - q.centre.y);
    if (!(squared < reach_squared)) return;
    const __m128d both = _mm_set1_pd(squared);
    const __m128d radius = _mm_set1_pd(blocker_radius);
    const __m128d d0 = line_distance(node.pair[0], q.line[0]);
    const __m128d d1 = line_distance(node.pair[1], q.line[1]);
    const __m128d near0 = _mm_cmplt_pd(d0, radius);
    const __m128d near1 = _mm_cmplt_pd(d1, radius);
    if (_mm_movemask_pd(_mm_or_pd(near0, near1)) == 0) return;
    shorten_pair(free[0], node.pair[0], d0, near0, q.side[0], both);
    shorten_pair(free[1], node.pair[1], d1, near1, q.side[1], both);
}

}  // namespace

void bucket_ray_blockers(const WorldState& state, int32_t hero, RayBlockers& out) {
    out.all_count = gather_ray_blockers(state, hero, out.all);
    for (int32_t j = 0; j < out.all_count; ++j) {
        const Vec2 q = out.all[j];
        RayBlocker& terms = out.terms[j];
        terms.centre = q;
        for (int pair = 0; pair < 2; ++pair) {
            for (int lane = 0; lane < 2; ++lane) {
                const int k = pair_axes[pair][lane];
                const int side_k = pair_axes[pair][1 - lane];
                terms.line[pair][lane] = axis_normal[k][0] * q.x + axis_normal[k][1] * q.y;
                terms.side[pair][lane] =
                    axis_normal[side_k][0] * q.x + axis_normal[side_k][1] * q.y;
            }
        }
    }
    constexpr int32_t buckets = coarse_grid_side * coarse_grid_side;
    int16_t count[buckets] = {};
    for (int32_t j = 0; j < out.all_count; ++j)
        if (in_coarse_grid(out.all[j]))
            ++count[coarse_of(out.all[j].y) * coarse_grid_side + coarse_of(out.all[j].x)];
    out.coarse_start[0] = 0;
    for (int32_t c = 0; c < buckets; ++c)
        out.coarse_start[c + 1] = static_cast<int16_t>(out.coarse_start[c] + count[c]);
    int16_t fill[buckets];
    for (int32_t c = 0; c < buckets; ++c) fill[c] = out.coarse_start[c];
    for (int32_t j = 0; j < out.all_count; ++j)
        if (in_coarse_grid(out.all[j]))
            out.coarse[fill[coarse_of(out.all[j].y) * coarse_grid_side +
                            coarse_of(out.all[j].x)]++] = static_cast<uint8_t>(j);
    for (int16_t& start : out.fine_start) start = -1;
    out.fine_used = 0;
}

void cast_rays(RayBlockers& blockers, Vec2 p, FreeDistances free[4]) {
    // Each free distance ends as the least of 200 and the entry distances on its side,
    // whatever the order of the blockers.
    const __m128d full = _mm_set1_pd(ray_length);
    PairFree pair_free[2] = {{full, full}, {full, full}};
    const NodeTerms node{p, {axis_pair<0>(p), axis_pair<1>(p)}};
    int cell = -1;
    if (in_fine_grid(p)) {
        cell = fine_cell_of(p);
        if (blockers.fine_start[cell] == -1) list_fine_cell(blockers, cell);
    }
    if (cell < 0 || blockers.fine_start[cell] < 0) {
        // Far out (or NaN), which only the target can be, or no room left for lists.
        for (int32_t j = 0; j < blockers.all_count; ++j)
            shorten_all(pair_free, node, blockers.terms[j]);
    } else {
        const uint8_t* list = blockers.fine_lists + blockers.fine_start[cell];
        for (int j = 0; j < blockers.fine_count[cell]; ++j)
            shorten_all(pair_free, node, blockers.terms[list[j]]);
    }
    for (int pair = 0; pair < 2; ++pair) {
        double forward[2], backward[2];
        _mm_storeu_pd(forward, pair_free[pair].forward);
        _mm_storeu_pd(backward, pair_free[pair].backward);
        for (int lane = 0; lane < 2; ++lane)
            free[pair_axes[pair][lane]] = {forward[lane], backward[lane]};
    }
}
