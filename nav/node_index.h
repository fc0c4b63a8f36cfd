// Which stored nodes lie near a new ray end: a grid of square cells over the search disk, so
// that the "earlier node closer than 10" check looks at a handful of nodes instead of all.
#pragma once

#include <cmath>

#include "link/protocol.h"

constexpr double node_spacing = 10.0;  // ray ends closer to an earlier node are dropped

// A power of two, so that scaling a coordinate to cells rounds nowhere but in the subtraction
// of the origin. The grid reaches a cell beyond the disk of radius 1200 on every side.
constexpr double node_cell_size = 16.0;
constexpr double node_grid_origin = -1216.0;
constexpr int32_t node_grid_side = 152;
constexpr int32_t node_chain_capacity = 10000;

// Cells of 7 x 7 over the same square, one bit each: set when a node lies in the cell. Two
// points of one such cell are less than 7·√2 = 9.9 apart, so a ray end that falls in an
// occupied cell is certainly closer than 10 to an earlier node.
constexpr double occupancy_cell_size = 7.0;
constexpr int32_t occupancy_side = static_cast<int32_t>(node_grid_side * node_cell_size / occupancy_cell_size) + 1;
constexpr int32_t occupancy_words_per_row = (occupancy_side + 63) / 64;

struct NodeIndex {
    int16_t first[node_grid_side * node_grid_side];  // newest node filed in each cell, or -1
    int16_t next[node_chain_capacity];               // the node filed before it in its cell
    uint64_t occupied[occupancy_side * occupancy_words_per_row];
};
static_assert(node_chain_capacity <= 32767, "node numbers must fit the chains");

void clear_node_index(NodeIndex& index);

// Files node `j` at `p`. Points outside the grid (only the target can be) are not filed.
void file_node(NodeIndex& index, int32_t j, Vec2 p);

// The distance test of a node against one earlier node: the root of the sum of squares is
// compared with 10 itself. The root is monotonic and 10² is exact, so only sums just below
// 100 need the root. NaN fails every test.
inline bool is_closer_than_spacing(Vec2 node, Vec2 earlier) {
    const double dx = node.x - earlier.x;
    const double dy = node.y - earlier.y;
    const double squared = dx * dx + dy * dy;
    if (squared >= node_spacing * node_spacing) return false;
    if (squared < 99.9) return true;
    return std::sqrt(squared) < node_spacing;
}

// The cell column or row of a coordinate. Rounding is monotonic, so a coordinate between
// two others never gets a cell outside theirs.
inline int node_cell_of(double v) {
    return static_cast<int>((v - node_grid_origin) * (1.0 / node_cell_size));
}

inline int occupancy_cell_of(double v) {
    return static_cast<int>((v - node_grid_origin) * (1.0 / occupancy_cell_size));
}

// Whether a filed node lies closer than 10 to `p`, a point inside the search disk.
inline bool has_node_closer_than_spacing(const NodeIndex& index, const Vec2* points, Vec2 p) {
    const int ox = occupancy_cell_of(p.x);
    const int oy = occupancy_cell_of(p.y);
    if (index.occupied[oy * occupancy_words_per_row + ox / 64] >> (ox % 64) & 1) return true;

    // A node closer than 10 differs by less than 10 in each coordinate, so its coordinates lie
    // strictly between p - 10 and p + 10 as computed, and its cell between theirs. Nodes left
    // out of the grid lie more than 10 outside the disk.
    const int x_lo = node_cell_of(p.x - node_spacing);
    const int x_hi = node_cell_of(p.x + node_spacing);
    const int y_lo = node_cell_of(p.y - node_spacing);
    const int y_hi = node_cell_of(p.y + node_spacing);
    for (int y = y_lo; y <= y_hi; ++y) {
        const int16_t* row = index.first + y * node_grid_side;
        for (int x = x_lo; x <= x_hi; ++x)
            for (int j = row[x]; j >= 0; j = index.next[j])
                if (is_closer_than_spacing(p, points[j])) return true;
    }
    return false;
}
