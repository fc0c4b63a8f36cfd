#include "nav/node_index.h"

namespace {

bool in_grid(Vec2 p) {
    const double end = node_grid_origin + node_grid_side * node_cell_size;
    return p.x >= node_grid_origin && p.x < end && p.y >= node_grid_origin && p.y < end;
}

}  // namespace

void clear_node_index(NodeIndex& index) {
    std::memset(index.occupied, 0, sizeof index.occupied);
}

void file_node(NodeIndex& index, int32_t j, Vec2 p) {
    if (!in_grid(p)) return;  // NaN too
    const int x = node_cell_of(p.x);
    const int y = node_cell_of(p.y);
    index.occupied[y * node_row_bytes + x / 8] |= static_cast<uint8_t>(1u << (x % 8));
    index.node_at[y * node_grid_side + x] = static_cast<uint16_t>(j);
}
