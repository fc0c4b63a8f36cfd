// The waypoint search's inner parts, for the tests, the benchmark and the plain reference
// search: the node store and the filling of a trace.
#pragma once

#include "link/protocol.h"
#include "nav/node_index.h"
#include "nav/search_constants.h"
#include "nav/waypoint.h"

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

// Fills `trace` (when not null) with how a search ended and its nodes 0..newest.
void report_search_end(SearchTrace* trace, SearchEnd end, const Vec2* points, const int32_t* codes,
                       int32_t newest, int32_t head);
