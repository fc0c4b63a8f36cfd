// The part of dropped_in_grid that both vector paths share: the distance tests of the nodes
// filed in the cells each ray end's window still leaves open.
#pragma once

#include <emmintrin.h>

#include <bit>

#include "nav/node_index.h"

// A ray end's window: cells x_lo .. x_lo + 3 by y_lo .. y_lo + 3, where x_lo and y_lo are the
// cells of its coordinates less 10. A node closer than 10 differs by less than 10 in each
// coordinate, so its cell lies between those of the end's coordinates less and plus 10 (x_hi,
// y_hi): two or three cells on from x_lo and y_lo. The end's own cell lies one or two on.

// The cell of window bit 4·column + row, from the window's first cell.
struct WindowCells {
    int32_t at[16];
};
constexpr WindowCells make_window_cells() {
    WindowCells cells{};
    for (int bit = 0; bit < 16; ++bit) cells.at[bit] = (bit % 4) * node_grid_side + bit / 4;
    return cells;
}
inline constexpr WindowCells window_cells = make_window_cells();

// The window bits a node closer than 10 can occupy, by x_hi - x_lo and y_hi - y_lo (2 or 3).
inline constexpr uint32_t window_columns[4] = {0, 0, 0x0FFF, 0xFFFF};
inline constexpr uint32_t window_rows[4] = {0, 0, 0x7777, 0xFFFF};

// Whether the squared distance of two nodes is that of nodes closer than 10, as
// is_closer_than_spacing decides it, in bit 0, with no branch on the common outcomes.
inline uint32_t is_closer_squared(double squared) {
    const __m128d s = _mm_set_sd(squared);
    const uint32_t below =
        static_cast<uint32_t>(_mm_movemask_pd(_mm_cmplt_sd(s, _mm_set_sd(99.9))));
    const uint32_t band = static_cast<uint32_t>(_mm_movemask_pd(
                              _mm_cmplt_sd(s, _mm_set_sd(node_spacing * node_spacing)))) &
                          ~below;
    if (__builtin_expect(band != 0, 0))
        return static_cast<uint32_t>(
            _mm_movemask_pd(_mm_cmplt_sd(_mm_sqrt_sd(s, s), _mm_set_sd(node_spacing))));
    return below & 1;
}

// is_closer_than_spacing without a branch on the common outcomes, in bit 0.
inline uint32_t closer_bit(Vec2 node, Vec2 earlier) {
    const double dx = node.x - earlier.x;
    const double dy = node.y - earlier.y;
    return is_closer_squared(dx * dx + dy * dy) & 1;
}

// For each slot s, whether a node filed in one of the cells of its window mask (bits 16·(s % 4)
// .. of tests[s / 4]; `first_cell[s]` the window's first cell) lies closer than 10 to the
// slot's end, as bit s. The loop runs once per cell to test, and the tests of all eight ends
// are independent, so their loads overlap.
inline uint32_t closer_in_windows(const NodeIndex& index, const Vec2* points, const EightEnds& ends,
                                  const uint64_t (&tests)[2], const int32_t (&first_cell)[8]) {
    uint32_t closer = 0;
    for (int word = 0; word < 2; ++word) {
        for (uint64_t bits = tests[word]; bits != 0; bits &= bits - 1) {
            const int bit = std::countr_zero(bits);
            const int slot = 4 * word + bit / 16;
            const Vec2 q = points[index.node_at[first_cell[slot] + window_cells.at[bit % 16]]];
            closer |= closer_bit({ends.x[slot], ends.y[slot]}, q) << slot;
        }
    }
    return closer;
}
