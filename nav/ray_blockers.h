// The circles that stop the search's rays, sorted into buckets once per search so that a
// node looks only at the blockers that can reach it.
#pragma once

#include "link/protocol.h"
#include "nav/blockers.h"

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

// A blocker centre Q with a·Q.x + b·Q.y for the line normal (a, b) of each axis, laid out
// for the two axis pairs (0, 2) and (1, 3): `line` holds each pair's own normals, `side` the
// normals of the axes two on, which are the pair's side vectors.
struct RayBlocker {
    Vec2 centre;
    alignas(16) double line[2][2];  // {{axis 0, axis 2}, {axis 1, axis 3}}
    alignas(16) double side[2][2];  // {{axis 2, axis 0}, {axis 3, axis 1}}
};

struct RayBlockers {
    Vec2 all[max_ray_blockers];  // finite centres in the order of the state
    RayBlocker terms[max_ray_blockers];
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

// How far the forward and backward rays of each axis (0 to 3) from `p` may run.
void cast_rays(RayBlockers& blockers, Vec2 p, FreeDistances free[4]);
