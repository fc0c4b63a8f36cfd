// The waypoint search's inner parts, for the tests, the benchmark and the plain reference
// search: the node store, how a search ended, and the traced entry point.
#pragma once

#include "link/protocol.h"
#include "nav/node_index.h"
#include "nav/search_constants.h"

static_assert(node_capacity <= node_number_capacity);

// The nodes of one search, filled in index order. Node 0 is the target (code -1); a node
// placed by the forward ray of axis k has code k, by the backward ray k + 4. Small searches
// compare a new node with every earlier one; once a search has grown past a few dozen nodes
// they are filed in `index` as well.
struct NodeStore {
    Vec2 points[node_capacity];
    int32_t codes[node_capacity];
    bool indexed;
    NodeIndex index;
};

// Starts a store holding only the target.
void start_node_store(NodeStore& store, Vec2 target);

// Keeps the node at `newest` or drops it (decreasing `newest`); true when it stayed.
bool accept_node(NodeStore& store, int32_t& newest);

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

// Fills `trace` (when not null) with how a search ended and its nodes 0..newest.
void report_search_end(SearchTrace* trace, SearchEnd end, const Vec2* points, const int32_t* codes,
                       int32_t newest, int32_t head);

// plan_waypoint, also reporting how the search ended; `trace` may be null.
Vec2 plan_waypoint_traced(int32_t hero, const WorldState& state, Vec2 target, SearchTrace* trace);
