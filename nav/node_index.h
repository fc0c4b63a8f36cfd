// Which stored nodes lie near a new ray end: a grid of small square cells over the search
// disk, so that the "earlier node closer than 10" check looks at a handful of nodes instead
// of all. The ray ends of a node are checked eight at a time, without a branch on what the
// grid holds: a branch that hangs on a cache miss and is guessed wrong costs more than the
// whole check.
#pragma once

#include <bit>
#include <cmath>
#include <cstring>

#include "link/protocol.h"
#include "nav/search_constants.h"
#include "nav/vector_path.h"

// Cells of 7 x 7. Two points of one cell are less than 7·√2 = 9.9 apart, so a ray end that
// falls in an occupied cell is certainly closer than 10 to an earlier node, and since nodes
// that stay are at least 10 apart, a cell never holds more than one of them. The grid covers
// [-1216, 1220)², reaching beyond the disk of radius 1200 by more than 10 on every side.
constexpr double node_cell_size = 7.0;
constexpr double node_grid_origin = -1216.0;
constexpr int32_t node_grid_side = 348;
constexpr int32_t node_number_capacity = 10000;

// Occupancy is kept in strips four rows deep, so that the 4 x 4 cells around a ray end are one
// 16-bit field. Strip s holds a nibble per column x whose bit r tells whether cell (x, s + r) is
// occupied; the nibbles of a strip's columns follow each other, so the window of columns
// x .. x + 3 is bits 4x .. 4x + 15 of the strip, bit 4·column + row. Strips start three rows
// before the grid, and each strip is padded so that eight bytes can be read from any column.
constexpr int32_t strip_first_row = -3;
constexpr int32_t strip_count = node_grid_side - strip_first_row;
constexpr int32_t strip_bytes = node_grid_side / 2 + 8;

struct NodeIndex {
    uint8_t strips[strip_count * strip_bytes];
    // The node filed in each cell; read only where the cell is occupied, so never cleared.
    uint16_t node_at[node_grid_side * node_grid_side];
};
static_assert(node_number_capacity <= 65535, "node numbers must fit a cell");
static_assert(std::endian::native == std::endian::little, "strips are read as words");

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

// The eight ray ends of one node, slot 2k the forward and 2k + 1 the backward end of axis k:
// the order in which they are stored.
struct alignas(32) EightEnds {
    double x[8];
    double y[8];
};

// Which of the ends in `live` (a bit per slot) are dropped against the filed nodes: those
// outside the search disk, and those not NaN that lie closer than 10 to a filed node. Bits
// outside `live` come back clear. Both paths answer alike.
uint32_t dropped_in_grid(const NodeIndex& index, const Vec2* points, const EightEnds& ends,
                         uint32_t live, VectorPath path);

// The AVX2 path of dropped_in_grid; callable only where detected_vector_path() is avx2.
uint32_t dropped_in_grid_avx2(const NodeIndex& index, const Vec2* points, const EightEnds& ends,
                              uint32_t live);
