// The circles that stop the search's rays, bucketed once per search so that a node looks
// only at the blockers near it.
#pragma once

#include "link/protocol.h"
#include "nav/hero_circles.h"

// Buckets of 320 x 320 over [-1600, 1600)²: a node inside the search disk finds every blocker
// within 320 of it in its own and the eight surrounding buckets.
constexpr double ray_bucket_size = 320.0;
constexpr double ray_grid_origin = -1600.0;
constexpr int32_t ray_grid_side = 10;

struct RayBlockers {
    Vec2 all[max_ray_blockers];  // finite centres in the order of the state
    int32_t all_count;
    Vec2 bucketed[max_ray_blockers];  // the centres inside the grid, bucket by bucket
    int16_t bucket_start[ray_grid_side * ray_grid_side + 1];
};

void bucket_ray_blockers(const WorldState& state, int32_t hero, RayBlockers& out);

struct FreeDistances {
    double forward;
    double backward;
};

// The blockers that can shorten any ray from `p`, written to `nearby`; returns how many.
int32_t blockers_near(const RayBlockers& blockers, Vec2 p, Vec2* nearby);

// How far the forward and backward rays of axis k (0 to 3) from `p` may run among the given
// blocker centres.
FreeDistances free_distances(const Vec2* centres, int32_t count, Vec2 p, int k);
