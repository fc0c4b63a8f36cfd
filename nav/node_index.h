// Which stored nodes lie near a new ray end: a grid of small square cells over the search
// disk, so that the "earlier node closer than 10" check looks at a handful of nodes instead
// of all.
#pragma once

#include <bit>
#include <cmath>
#include <cstring>

#include "link/protocol.h"
#include "nav/search_constants.h"

// Cells of 7 x 7. Two points of one cell are less than 7·√2 = 9.9 apart, so a ray end that
// falls in an occupied cell is certainly closer than 10 to an earlier node, and since nodes
// that stay are at least 10 apart, a cell never holds more than one of them. The grid covers
// [-1216, 1220)², reaching beyond the disk of radius 1200 by more than 10 on every side.
constexpr double node_cell_size = 7.0;
constexpr double node_grid_origin = -1216.0;
constexpr int32_t node_grid_side = 348;
// A row's occupancy bits, padded so that eight bytes can be read from any cell's byte.
constexpr int32_t node_row_bytes = (node_grid_side + 7) / 8 + 8;
constexpr int32_t node_number_capacity = 10000;

struct NodeIndex {
    uint8_t occupied[node_grid_side * node_row_bytes];  // one bit per cell
    // The node filed in each cell; read only where the cell's bit is set, so never cleared.
    uint16_t node_at[node_grid_side * node_grid_side];
};
static_assert(node_number_capacity <= 65535, "node numbers must fit a cell");
static_assert(std::endian::native == std::endian::little,
              "occupancy bits are read eight bytes at once");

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

// The occupancy bits of cells x .. x + 3 of one row, lowest bit first.
inline uint32_t occupancy_window(const NodeIndex& index, int row, int x) {
    uint64_t bits;
    std::memcpy(&bits, index.occupied + row * node_row_bytes + x / 8, sizeof bits);
    return static_cast<uint32_t>(bits >> (x % 8)) & 0xF;
}

// Whether a node filed in one of the cells of `window`, 4 x 4 cells from (x_lo, y_lo), lies
// closer than 10 to `p`.
inline bool has_closer_in_cells(const NodeIndex& index, const Vec2* points, Vec2 p, uint32_t window,
                                int x_lo, int y_lo) {
    for (; window != 0; window &= window - 1) {
        const int bit = std::countr_zero(window);
        const int cell = (y_lo + bit / 4) * node_grid_side + x_lo + bit % 4;
        if (is_closer_than_spacing(p, points[index.node_at[cell]])) return true;
    }
    return false;
}

// Whether a filed node lies closer than 10 to `p`, a point inside the search disk.
inline bool has_node_closer_than_spacing(const NodeIndex& index, const Vec2* points, Vec2 p) {
    const int ox = node_cell_of(p.x);
    const int oy = node_cell_of(p.y);
    if (occupancy_window(index, oy, ox) & 1) return true;

    // A node closer than 10 differs by less than 10 in each coordinate, so its coordinates lie
    // strictly between p - 10 and p + 10 as computed, and its cell between theirs: three or
    // four cells of a span of 20. Nodes left out of the grid lie more than 10 outside the disk.
    // The occupied cells of that window are gathered into one mask of 4 x 4 bits first, so
    // that only occupied cells cost a branch.
    const int x_lo = node_cell_of(p.x - node_spacing);
    const int x_hi = node_cell_of(p.x + node_spacing);
    const int y_lo = node_cell_of(p.y - node_spacing);
    const int y_hi = node_cell_of(p.y + node_spacing);
    const uint32_t columns = (2u << (x_hi - x_lo)) - 1;
    uint32_t window = occupancy_window(index, y_lo, x_lo) |
                      occupancy_window(index, y_lo + 1, x_lo) << 4 |
                      occupancy_window(index, y_lo + 2, x_lo) << 8;
    if (y_hi == y_lo + 3) window |= occupancy_window(index, y_lo + 3, x_lo) << 12;
    window &= columns * 0x1111u;
    // The own cell lies at least one cell in from each side of the window. Its four edge
    // neighbours hold the nearest nodes, so they are tried first: a dropped ray end usually
    // stops at the first node tried.
    const int own = (oy - y_lo) * 4 + (ox - x_lo);
    const uint32_t edge_neighbours = 0x252u << (own - 5);
    return has_closer_in_cells(index, points, p, window & edge_neighbours, x_lo, y_lo) ||
           has_closer_in_cells(index, points, p, window & ~edge_neighbours, x_lo, y_lo);
}
