#include "nav/node_index.h"

#include <cmath>

#include "nav/waypoint.h"

namespace {

// Coordinates outside the grid give a cell number outside 0..side-1 (NaN gives -1).
int cell_of(double v) {
    const double c = (v - node_grid_origin) / node_cell_size;
    return c >= 0 && c < node_grid_side ? static_cast<int>(c) : -1;
}

// For a point inside the disk, the cell it falls in.
int clamped_cell_of(double v) {
    const int c = static_cast<int>((v - node_grid_origin) / node_cell_size);
    return c < 0 ? 0 : c >= node_grid_side ? node_grid_side - 1 : c;
}

}  // namespace

bool is_closer_than_spacing(Vec2 node, Vec2 earlier) {
    const double dx = node.x - earlier.x;
    const double dy = node.y - earlier.y;
    // A coordinate difference of 10 or more makes the distance at least 10 even as rounded.
    if (!(std::fabs(dx) < node_spacing && std::fabs(dy) < node_spacing)) return false;
    const double squared = dx * dx + dy * dy;
    // The root is monotonic: clear cases need no root; only those next to 10² take it, so
    // the comparison stays with the distance itself, as rounded.
    if (squared < 99.9) return true;
    return std::sqrt(squared) < node_spacing;
}

void clear_node_index(NodeIndex& index) {
    for (int16_t& f : index.first) f = -1;
}

void file_node(NodeIndex& index, int32_t j, Vec2 p) {
    const int cx = cell_of(p.x);
    const int cy = cell_of(p.y);
    if (cx < 0 || cy < 0) return;
    int16_t& first = index.first[cy * node_grid_side + cx];
    index.next[j] = first;
    first = static_cast<int16_t>(j);
}

bool has_node_closer_than_spacing(const NodeIndex& index, const Vec2* points, Vec2 p) {
    // A node closer than 10 differs by less than 10 in each coordinate. Rounding is
    // monotonic, so its cell lies between the cells of p - 10 and p + 10 as computed. Nodes
    // left out of the grid lie more than 30 from the disk.
    const int x_lo = clamped_cell_of(p.x - node_spacing);
    const int x_hi = clamped_cell_of(p.x + node_spacing);
    const int y_lo = clamped_cell_of(p.y - node_spacing);
    const int y_hi = clamped_cell_of(p.y + node_spacing);
    for (int y = y_lo; y <= y_hi; ++y) {
        for (int x = x_lo; x <= x_hi; ++x) {
            for (int j = index.first[y * node_grid_side + x]; j >= 0; j = index.next[j])
                if (is_closer_than_spacing(p, points[j])) return true;
        }
    }
    return false;
}
