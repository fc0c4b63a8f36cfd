// The numbers of the waypoint search that several parts of it share.
#pragma once

#include <cstdint>

// Blocker circles: the radius-100 circles stop rays and segments, the homes only segments.
constexpr double blocker_radius = 100.0;
constexpr double home_radius = 150.0;

constexpr int32_t node_capacity = 10000;
// One expansion stores at most eight nodes, so starting only below this index keeps every
// index inside the store.
constexpr int32_t expansion_limit = 9992;
constexpr double search_radius = 1200.0;  // ray ends farther from the origin are dropped
constexpr double ray_length = 200.0;
constexpr double node_spacing = 10.0;  // ray ends closer to an earlier node are dropped
