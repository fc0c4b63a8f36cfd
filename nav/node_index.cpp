#include "nav/node_index.h"

#include <emmintrin.h>

#include "nav/node_window.h"

namespace {

bool in_grid(Vec2 p) {
    const double end = node_grid_origin + node_grid_side * node_cell_size;
    return p.x >= node_grid_origin && p.x < end && p.y >= node_grid_origin && p.y < end;
}

// The SSE2 path, two ends a register for the arithmetic and one at a time for the window.
uint32_t dropped_in_grid_sse2(const NodeIndex& index, const Vec2* points, const EightEnds& ends,
                              uint32_t live) {
    // The cells of each end: own (ox, oy), window corner (x_lo, y_lo) and far corner (x_hi,
    // y_hi). Ends outside the disk or NaN are dropped or kept without a look at the grid; their
    // cells are those of the origin, so that every read stays inside the grid.
    alignas(16) int32_t ox[8], oy[8], x_lo[8], y_lo[8], x_hi[8], y_hi[8];
    uint32_t outside = 0;
    uint32_t unlooked = 0;
    const __m128d limit = _mm_set1_pd(search_radius * search_radius);
    const __m128d spacing = _mm_set1_pd(node_spacing);
    for (int s = 0; s < 8; s += 2) {
        const __m128d x = _mm_load_pd(ends.x + s);
        const __m128d y = _mm_load_pd(ends.y + s);
        // Outside when the root of the squared distance from the origin exceeds 1200; the root
        // is taken only where the square alone does not settle it.
        const __m128d squared = _mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y));
        __m128d far = _mm_cmpgt_pd(squared, limit);
        if (__builtin_expect(_mm_movemask_pd(far) != 0, 0))
            far = _mm_and_pd(far, _mm_cmpgt_pd(_mm_sqrt_pd(squared), _mm_set1_pd(search_radius)));
        const __m128d skip = _mm_or_pd(far, _mm_cmpunord_pd(x, y));
        outside |= static_cast<uint32_t>(_mm_movemask_pd(far)) << s;
        unlooked |= static_cast<uint32_t>(_mm_movemask_pd(skip)) << s;
        const __m128d lx = _mm_andnot_pd(skip, x);
        const __m128d ly = _mm_andnot_pd(skip, y);
        const auto store_cells = [](int32_t* to, __m128d v) {
            const __m128d cell = _mm_mul_pd(_mm_sub_pd(v, _mm_set1_pd(node_grid_origin)),
                                            _mm_set1_pd(1.0 / node_cell_size));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_cvttpd_epi32(cell));
        };
        store_cells(ox + s, lx);
        store_cells(oy + s, ly);
        store_cells(x_lo + s, _mm_sub_pd(lx, spacing));
        store_cells(y_lo + s, _mm_sub_pd(ly, spacing));
        store_cells(x_hi + s, _mm_add_pd(lx, spacing));
        store_cells(y_hi + s, _mm_add_pd(ly, spacing));
    }
    const uint32_t looked = live & ~unlooked;
    uint32_t own_hits = 0;
    uint64_t tests[2] = {0, 0};
    int32_t first_cell[8];
#pragma GCC unroll 8
    for (int s = 0; s < 8; ++s) {
        const uint32_t column = static_cast<uint32_t>(x_lo[s]);
        uint64_t strip;
        std::memcpy(&strip, index.strips + (y_lo[s] - strip_first_row) * strip_bytes + column / 2,
                    sizeof strip);
        const uint32_t window = static_cast<uint32_t>(strip >> (4 * (column % 2))) & 0xFFFF;
        const uint32_t own = static_cast<uint32_t>(4 * (ox[s] - x_lo[s]) + (oy[s] - y_lo[s]));
        const uint32_t own_hit = window >> own & 1;
        own_hits |= own_hit << s;
        // An end in an occupied cell is dropped without a test; the rest test what is left.
        const uint32_t tested = (looked >> s & 1) & (own_hit ^ 1);
        const uint64_t open = window & window_columns[(x_hi[s] - x_lo[s]) & 3] &
                              window_rows[(y_hi[s] - y_lo[s]) & 3] & ~(1u << own) & (0u - tested);
        tests[s / 4] |= open << (16 * (s % 4));
        first_cell[s] = y_lo[s] * node_grid_side + x_lo[s];
    }
    const uint32_t closer = closer_in_windows(index, points, ends, tests, first_cell);
    return (outside | ((own_hits | closer) & ~unlooked)) & live;
}

}  // namespace

void clear_node_index(NodeIndex& index) {
    std::memset(index.strips, 0, sizeof index.strips);
}

void file_node(NodeIndex& index, int32_t j, Vec2 p) {
    if (!in_grid(p)) return;  // NaN too
    const int x = node_cell_of(p.x);
    const int y = node_cell_of(p.y);
    // The cell is row y - s of strips s = y - 3 .. y.
    uint8_t* column = index.strips + (y - strip_first_row) * strip_bytes + x / 2;
    const int shift = 4 * (x % 2);
    for (int row = 0; row < 4; ++row)
        column[-row * strip_bytes] |= static_cast<uint8_t>(1u << (shift + row));
    index.node_at[y * node_grid_side + x] = static_cast<uint16_t>(j);
}

uint32_t dropped_in_grid(const NodeIndex& index, const Vec2* points, const EightEnds& ends,
                         uint32_t live, VectorPath path) {
    if (path == VectorPath::avx2) return dropped_in_grid_avx2(index, points, ends, live);
    return dropped_in_grid_sse2(index, points, ends, live);
}
