#include "nav/node_index.h"

namespace {

bool in_grid(Vec2 p) {
    const double end = node_grid_origin + node_grid_side * node_cell_size;
    return p.x >= node_grid_origin && p.x < end && p.y >= node_grid_origin && p.y < end;
}

}  // namespace

void clear_node_index(NodeIndex& index) {
    for (int16_t& f : index.first) f = -1;
    for (uint64_t& word : index.occupied) word = 0;
}

void file_node(NodeIndex& index, int32_t j, Vec2 p) {
    if (!in_grid(p)) return;  // NaN too
    int16_t& first = index.first[node_cell_of(p.y) * node_grid_side + node_cell_of(p.x)];
    index.next[j] = first;
    first = static_cast<int16_t>(j);
    const int ox = occupancy_cell_of(p.x);
    index.occupied[occupancy_cell_of(p.y) * occupancy_words_per_row + ox / 64] |= uint64_t{1} << (ox % 64);
}
