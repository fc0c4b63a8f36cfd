// The straight-path test and the waypoint search computed the plain way: every blocker read
// from the state each time, and each new node compared with every earlier one. The product
// search must give the same answers bit for bit; this copy is what it is checked against.
#pragma once

#include "link/protocol.h"
#include "nav/search.h"

namespace reference {

bool is_segment_clear(Vec2 from, const WorldState& state, Vec2 to, int32_t hero);

struct NodeStore {
    Vec2 points[node_capacity];
    int8_t codes[node_capacity];
};

bool accept_node(const NodeStore& store, int32_t& newest);

Vec2 plan_waypoint(int32_t hero, const WorldState& state, Vec2 target);

// Same trace as the product's, so the two can be compared field by field.
Vec2 plan_waypoint_traced(int32_t hero, const WorldState& state, Vec2 target, SearchTrace* trace);

}  // namespace reference
