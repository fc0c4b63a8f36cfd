// Short-sighted route planner: a breadth-first tree of ray ends grown from the target. All
// that the tactics see of the navigation: the waypoint, and how its search went for the
// explainer.
#pragma once

#include "link/protocol.h"
#include "nav/search_constants.h"

// The point hero `hero` (0 to 2) should head for now on its way to `target`.
Vec2 plan_waypoint(int32_t hero, const WorldState& state, Vec2 target);

// How a search ended.
enum class SearchEnd : int32_t { direct, found, exhausted, limit };

// What one search did, for callers that need more than the answer.
struct SearchTrace {
    SearchEnd end;
    int32_t newest;    // newest index when the search ended
    int32_t head;      // head index when the search ended
    Vec2* points;      // in: optional, room for node_capacity; receives nodes 0..newest
    int32_t* codes;    // in: optional, likewise for their direction codes
    int32_t* parents;  // in: optional, likewise for the node each was cast from (-1: target)
};

// plan_waypoint, also reporting how the search ended; `trace` may be null.
Vec2 plan_waypoint_traced(int32_t hero, const WorldState& state, Vec2 target, SearchTrace* trace);
