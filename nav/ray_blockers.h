// The circles that stop the search's rays, sorted into buckets once per search so that a
// node looks only at the blockers that can reach it.
#pragma once

#include "link/protocol.h"
#include "nav/blockers.h"
#include "nav/vector_path.h"

// Coarse buckets of 400 x 400 over [-1600, 1600)², filled once per search.
constexpr double coarse_bucket_size = 400.0;
constexpr double coarse_grid_origin = -1600.0;
constexpr int32_t coarse_grid_side = 8;

// Fine cells of 64 x 64 over [-1216, 1216)², each listing the blockers that can reach a node
// in it; a cell's list is made the first time a node in it is expanded.
constexpr double fine_cell_size = 64.0;
constexpr double fine_grid_origin = -1216.0;
constexpr int32_t fine_grid_side = 38;
constexpr int32_t fine_list_capacity = 8192;

// The four ray axes, always visited in this order, by their line normals (a, b). The side
// vector of axis k is the line normal of axis (k + 2) mod 4.
constexpr double axis_normal[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};

// a·P.x + b·P.y for the line normal of axis k.
inline double axis_line(int k, Vec2 p) {
    return axis_normal[k][0] * p.x + axis_normal[k][1] * p.y;
}

// A blocker at least this far from a node cannot shorten its rays. An entry distance
// e = t - √(10000 - d²) below 200 needs t < 200 + √(10000 - d²), so the squared distance
// t² + d² stays below 50000 + 400·√(10000 - d²), at most 300²; 301 leaves room for rounding.
// Leaving it out is exact: such an entry distance would never replace a free distance.
constexpr double reach_squared = 301.0 * 301.0;

// A blocker centre Q with a·Q.x + b·Q.y for the line normal (a, b) of each axis, in the lane
// order of the casts: axes 0, 2, 1, 3. `line` holds each axis's own normal, `side` the normal of
// the axis two on, which is the axis's side vector. The SSE2 cast works the halves as the axis
// pairs (0, 2) and (1, 3), the AVX2 cast all four at once.
constexpr int cast_lane_axis[4] = {0, 2, 1, 3};

struct RayBlocker {
    alignas(32) double line[4];
    alignas(32) double side[4];
};

struct RayBlockers {
    RayBlocker terms[max_ray_blockers];
    Vec2 all[max_ray_blockers];  // finite centres in the order of the state
    int32_t all_count;
    uint8_t coarse[max_ray_blockers];  // indices into `all`, bucket by bucket
    int16_t coarse_start[coarse_grid_side * coarse_grid_side + 1];
    int16_t fine_start[fine_grid_side * fine_grid_side];  // -1: not listed yet, -2: no room
    uint8_t fine_count[fine_grid_side * fine_grid_side];
    uint8_t fine_lists[fine_list_capacity];  // indices into `all`
    int32_t fine_used;
};
static_assert(max_ray_blockers <= 256, "blocker indices must fit a byte");

void bucket_ray_blockers(const WorldState& state, int32_t hero, RayBlockers& out);

struct FreeDistances {
    double forward;
    double backward;
};

// How far the forward and backward rays of each axis (0 to 3) from `p` may run, worked on the
// given vector path; both paths answer alike.
void cast_rays(RayBlockers& blockers, Vec2 p, FreeDistances free[4], VectorPath path);

// The blockers a ray from `p` must be tried against: the list of its fine cell (made on first
// use), or every blocker for a point outside the fine grid or when the lists are full.
struct BlockerList {
    const uint8_t* at;  // indices into `all` and `terms`
    int32_t count;
};
BlockerList blockers_near(RayBlockers& blockers, Vec2 p);

// The AVX2 cast, for cast_rays; callable only where detected_vector_path() is avx2.
void cast_rays_avx2(const RayBlockers& blockers, BlockerList list, Vec2 p, FreeDistances free[4]);
