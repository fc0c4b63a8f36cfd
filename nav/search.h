// The waypoint search's inner parts, for the tests, the benchmark and the plain reference
// search: the node store and the filling of a trace.
#pragma once

#include "link/protocol.h"
#include "nav/node_index.h"
#include "nav/ray_blockers.h"
#include "nav/search_constants.h"
#include "nav/vector_path.h"
#include "nav/waypoint.h"

static_assert(node_capacity <= node_number_capacity);

// The nodes of one search, filled in index order. Node 0 is the target (code -1); a node
// placed by the forward ray of axis k has code k, by the backward ray k + 4. Small searches
// compare a new node with every earlier one; once a search has grown past a few dozen nodes
// they are filed in `index` as well.
struct NodeStore {
    Vec2 points[node_capacity];
    int8_t codes[node_capacity];
    bool indexed;
    NodeIndex index;
};

// Starts a store holding only the target.
void start_node_store(NodeStore& store, Vec2 target);

// The ray ends of node `p`, reached with direction code `code`, whose rays run the free
// distances `free`; returns which of them are cast, a bit per slot. The ray back along the
// axis the node was reached by is not cast, nor one too short to keep.
uint32_t make_ray_ends(Vec2 p, int32_t code, const FreeDistances (&free)[4], EightEnds& ends);

// Which of the ends in `live` are dropped against nodes 0..count-1, the nodes the store holds
// or has filed: outside the disk, or (not NaN and) closer than 10 to one of them.
uint32_t dropped_ends(const NodeStore& store, int32_t count, const EightEnds& ends, uint32_t live,
                      VectorPath path);

// Files node `newest`, which stays, as the search does; a store that has grown past a few
// dozen nodes starts its grid.
void file_stayed(NodeStore& store, int32_t newest);

// Keeps the node at `newest` or drops it (decreasing `newest`); true when it stayed. Checks it
// as the search checks ray ends, on the given vector path.
bool accept_node(NodeStore& store, int32_t& newest, VectorPath path);

// Fills `trace` (when not null) with how a search ended and its nodes 0..newest.
void report_search_end(SearchTrace* trace, SearchEnd end, const Vec2* points, const int8_t* codes,
                       int32_t newest, int32_t head);
