// Which stored nodes lie near a new ray end: a grid of 16 x 16 cells over the search disk, so
// that the "earlier node closer than 10" check looks at a handful of nodes instead of all.
#pragma once

#include "link/protocol.h"

constexpr double node_cell_size = 16.0;
constexpr double node_grid_origin = -1232.0;
constexpr int32_t node_grid_side = 154;  // 154 cells of 16 cover [-1232, 1232)
constexpr int32_t node_chain_capacity = 10000;

struct NodeIndex {
    int16_t first[node_grid_side * node_grid_side];  // newest node filed in each cell, or -1
    int16_t next[node_chain_capacity];               // the node filed before it in its cell
};
static_assert(node_chain_capacity <= 32767, "node numbers must fit the chains");

void clear_node_index(NodeIndex& index);

// Files node `j` at `p`. Points outside the grid (only the target can be) are not filed.
void file_node(NodeIndex& index, int32_t j, Vec2 p);

// Whether a filed node lies closer than 10 to `p`, a point inside the search disk.
bool has_node_closer_than_spacing(const NodeIndex& index, const Vec2* points, Vec2 p);

// The distance test of a node against one earlier node, exact but mostly without the root.
bool is_closer_than_spacing(Vec2 node, Vec2 earlier);
