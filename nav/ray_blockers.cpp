#include "nav/ray_blockers.h"

#include <emmintrin.h>

#include <cmath>
#include <limits>

#include "nav/search_constants.h"

namespace {

// Any point of a fine cell lies within 45.26 of the cell's centre, so a blocker that reaches
// a node of the cell lies within 301 + 45.26 of the centre.
constexpr double fine_reach_squared = 347.0 * 347.0;

// By a multiplication rather than a division: the product may put a point within 1e-12 of a
// bucket's edge in the bucket beside. That changes no cast: a cell lists the blockers within
// 347 of its centre from the 3 x 3 buckets around the centre's, which reach 400 beyond the
// centre's bucket, so every such blocker lies at least 53 inside the outer edges, and a centre
// or blocker put one bucket over is still covered.
int coarse_of(double v) {
    return static_cast<int>((v - coarse_grid_origin) * (1.0 / coarse_bucket_size));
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
[[gnu::noinline]] void list_fine_cell(RayBlockers& blockers, int cell) {
    // A cell lists at most every blocker; when that much room is not left, the scan of all
    // blockers serves it.
    const int32_t start = blockers.fine_used;
    if (start + blockers.all_count > fine_list_capacity) {
        blockers.fine_start[cell] = -2;
        return;
    }
    const Vec2 centre{fine_grid_origin + (cell % fine_grid_side + 0.5) * fine_cell_size,
                      fine_grid_origin + (cell / fine_grid_side + 0.5) * fine_cell_size};
    const int bx = coarse_of(centre.x);
    const int by = coarse_of(centre.y);
    int32_t n = start;
    for (int y = by - 1; y <= by + 1; ++y) {
        const int first = blockers.coarse_start[y * coarse_grid_side + bx - 1];
        const int end = blockers.coarse_start[y * coarse_grid_side + bx + 2];
        // Every blocker is written and the count moves on only for those in reach: no branch
        // on a comparison that goes either way.
        for (int j = first; j < end; ++j) {
            const Vec2 q = blockers.all[blockers.coarse[j]];
            const double dx = centre.x - q.x;
            const double dy = centre.y - q.y;
            blockers.fine_lists[n] = blockers.coarse[j];
            n += dx * dx + dy * dy < fine_reach_squared;
        }
    }
    blockers.fine_start[cell] = static_cast<int16_t>(start);
    blockers.fine_count[cell] = static_cast<uint8_t>(n - start);
    blockers.fine_used = n;
}

// Every blocker in state order, the list of a point that has no fine cell list.
struct EveryBlocker {
    uint8_t at[max_ray_blockers];
};
constexpr EveryBlocker make_every_blocker() {
    EveryBlocker every{};
    for (int j = 0; j < max_ray_blockers; ++j) every.at[j] = static_cast<uint8_t>(j);
    return every;
}
constexpr EveryBlocker every_blocker = make_every_blocker();

// The SSE2 cast works the four axes as two pairs of lanes, (0, 2) and (1, 3): the halves of a
// RayBlocker's terms. Each lane performs the scalar steps in their order, so every value
// matches the one-axis-at-a-time arithmetic bit for bit; what the lanes save is a branch on
// each axis's line distance, which no predictor guesses well.

// The terms of an axis pair that depend on the node alone, the same for every blocker.
struct AxisPair {
    __m128d l;       // a·P.x + b·P.y
    __m128d p_side;  // u·P.x + v·P.y
};

// Both free distances of an axis pair.
struct PairFree {
    __m128d forward;
    __m128d backward;
};

__m128d select(__m128d mask, __m128d yes, __m128d no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// Shortens the rays of an axis pair to where each axis line enters the circle around Q:
//   d, counted only when d < 100;
//   e = √(squared - d²) - √(10000 - d²);
//   the forward distance takes e when s = (u·Q.x + v·Q.y) - (u·P.x + v·P.y) > 0, the backward
//   one otherwise, and only when e is less.
// A lane that does not count carries +inf, which is never less. MINPD returns its first
// operand only when that is less than the second, so a NaN e never replaces a distance.
void shorten_pair(PairFree& free, const AxisPair& axes, __m128d d, const double* q_side,
                  __m128d squared) {
    const __m128d infinity = _mm_set1_pd(std::numeric_limits<double>::infinity());
    const __m128d near = _mm_cmplt_pd(d, _mm_set1_pd(blocker_radius));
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

// One blocker against all four axes; t of every axis comes from the same squared distance,
// (P.x - Q.x)² + (P.y - Q.y)². The line distance d = |a·Q.x + b·Q.y - L| / √(a² + b²): the
// norm is 1 on axes 0 and 2, and a division by 1 is exact, so only the diagonal pair divides.
void shorten_all(PairFree free[2], const AxisPair axes[2], Vec2 p, Vec2 q,
                 const RayBlocker& terms) {
    const double squared = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
    // Two lanes make the roots dear enough that skipping an unreachable blocker pays for the
    // guesses it costs, unlike on AVX2 (measured on the typical, dense and boxed states).
    if (!(squared < reach_squared)) return;
    const __m128d both = _mm_set1_pd(squared);
    const __m128d magnitude = _mm_set1_pd(-0.0);
    const __m128d d0 = _mm_andnot_pd(magnitude, _mm_sub_pd(_mm_load_pd(terms.line), axes[0].l));
    const __m128d d1 =
        _mm_div_pd(_mm_andnot_pd(magnitude, _mm_sub_pd(_mm_load_pd(terms.line + 2), axes[1].l)),
                   _mm_set1_pd(std::sqrt(2.0)));
    shorten_pair(free[0], axes[0], d0, terms.side, both);
    shorten_pair(free[1], axes[1], d1, terms.side + 2, both);
}

void cast_rays_sse2(const RayBlockers& blockers, BlockerList list, Vec2 p, FreeDistances free[4]) {
    // Each free distance ends as the least of 200 and the entry distances on its side,
    // whatever the order of the blockers.
    const __m128d full = _mm_set1_pd(ray_length);
    PairFree pair_free[2] = {{full, full}, {full, full}};
    // The side vector of axis k is the normal of axis (k + 2) mod 4, the other of its pair.
    const AxisPair axes[2] = {{_mm_setr_pd(axis_line(0, p), axis_line(2, p)),
                               _mm_setr_pd(axis_line(2, p), axis_line(0, p))},
                              {_mm_setr_pd(axis_line(1, p), axis_line(3, p)),
                               _mm_setr_pd(axis_line(3, p), axis_line(1, p))}};
    for (int32_t j = 0; j < list.count; ++j)
        shorten_all(pair_free, axes, p, blockers.all[list.at[j]], blockers.terms[list.at[j]]);
    for (int pair = 0; pair < 2; ++pair) {
        double forward[2], backward[2];
        _mm_storeu_pd(forward, pair_free[pair].forward);
        _mm_storeu_pd(backward, pair_free[pair].backward);
        for (int lane = 0; lane < 2; ++lane)
            free[cast_lane_axis[2 * pair + lane]] = {forward[lane], backward[lane]};
    }
}

}  // namespace

void bucket_ray_blockers(const WorldState& state, int32_t hero, RayBlockers& out) {
    out.all_count = gather_ray_blockers(state, hero, out.all);
    for (int32_t j = 0; j < out.all_count; ++j) {
        const Vec2 q = out.all[j];
        RayBlocker& terms = out.terms[j];
        for (int lane = 0; lane < 4; ++lane) {
            const int k = cast_lane_axis[lane];
            const int side_k = (k + 2) % 4;
            terms.line[lane] = axis_line(k, q);
            terms.side[lane] = axis_line(side_k, q);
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

BlockerList blockers_near(RayBlockers& blockers, Vec2 p) {
    if (in_fine_grid(p)) {
        const int cell = fine_cell_of(p);
        if (blockers.fine_start[cell] == -1) list_fine_cell(blockers, cell);
        if (blockers.fine_start[cell] >= 0)
            return {blockers.fine_lists + blockers.fine_start[cell], blockers.fine_count[cell]};
    }
    // Far out (or NaN), which only the target can be, or no room left for lists.
    return {every_blocker.at, blockers.all_count};
}

void cast_rays(RayBlockers& blockers, Vec2 p, FreeDistances free[4], VectorPath path) {
    const BlockerList list = blockers_near(blockers, p);
    if (path == VectorPath::avx2)
        cast_rays_avx2(blockers, list, p, free);
    else
        cast_rays_sse2(blockers, list, p, free);
}
