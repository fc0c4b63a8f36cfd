// dropped_in_grid on AVX2: the eight ends' cells and windows in the lanes of a few registers,
// the strips read by one gather. Every value is the SSE2 path's, so both answer alike.
// Compiled for AVX2 function by function, so nothing of it runs on a processor without it
// unless dropped_in_grid is told to.
#include <immintrin.h>

#include "nav/node_index.h"
#include "nav/node_window.h"

#define TAMO_AVX2 [[gnu::target("avx2,bmi,bmi2")]]

namespace {

// The cells of four coordinates.
TAMO_AVX2 inline __m128i cells_of(__m256d v) {
    return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(v, _mm256_set1_pd(node_grid_origin)),
                                             _mm256_set1_pd(1.0 / node_cell_size)));
}

TAMO_AVX2 inline __m256i both_halves(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Bit i of `bits` as all ones or nothing in lane i.
TAMO_AVX2 inline __m256i lanes_of(uint32_t bits) {
    const __m256i lane_bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(
        _mm256_and_si256(_mm256_set1_epi32(static_cast<int32_t>(bits)), lane_bit), lane_bit);
}

}  // namespace

TAMO_AVX2 uint32_t dropped_in_grid_avx2(const NodeIndex& index, const Vec2* points,
                                        const EightEnds& ends, uint32_t live) {
    // As on the SSE2 path: ends outside the disk or NaN take the cells of the origin.
    const __m256d limit = _mm256_set1_pd(search_radius * search_radius);
    const __m256d spacing = _mm256_set1_pd(node_spacing);
    __m128i cells[6][2];  // ox, oy, x_lo, y_lo, x_hi, y_hi; ends 0-3, then 4-7
    uint32_t outside = 0;
    uint32_t unlooked = 0;
    for (int half = 0; half < 2; ++half) {
        const __m256d x = _mm256_load_pd(ends.x + 4 * half);
        const __m256d y = _mm256_load_pd(ends.y + 4 * half);
        const __m256d squared = _mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y));
        __m256d far = _mm256_cmp_pd(squared, limit, _CMP_GT_OQ);
        if (__builtin_expect(_mm256_movemask_pd(far) != 0, 0))
            far = _mm256_and_pd(far, _mm256_cmp_pd(_mm256_sqrt_pd(squared),
                                                   _mm256_set1_pd(search_radius), _CMP_GT_OQ));
        const __m256d skip = _mm256_or_pd(far, _mm256_cmp_pd(x, y, _CMP_UNORD_Q));
        outside |= static_cast<uint32_t>(_mm256_movemask_pd(far)) << (4 * half);
        unlooked |= static_cast<uint32_t>(_mm256_movemask_pd(skip)) << (4 * half);
        const __m256d lx = _mm256_andnot_pd(skip, x);
        const __m256d ly = _mm256_andnot_pd(skip, y);
        cells[0][half] = cells_of(lx);
        cells[1][half] = cells_of(ly);
        cells[2][half] = cells_of(_mm256_sub_pd(lx, spacing));
        cells[3][half] = cells_of(_mm256_sub_pd(ly, spacing));
        cells[4][half] = cells_of(_mm256_add_pd(lx, spacing));
        cells[5][half] = cells_of(_mm256_add_pd(ly, spacing));
    }
    const __m256i ox = both_halves(cells[0][0], cells[0][1]);
    const __m256i oy = both_halves(cells[1][0], cells[1][1]);
    const __m256i x_lo = both_halves(cells[2][0], cells[2][1]);
    const __m256i y_lo = both_halves(cells[3][0], cells[3][1]);
    const __m256i x_hi = both_halves(cells[4][0], cells[4][1]);
    const __m256i y_hi = both_halves(cells[5][0], cells[5][1]);
    const __m256i one = _mm256_set1_epi32(1);

    // Each end's 16 window bits: 32 bits from the byte of column x_lo, shifted by its nibble.
    const __m256i strip_byte = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_sub_epi32(y_lo, _mm256_set1_epi32(strip_first_row)),
                           _mm256_set1_epi32(strip_bytes)),
        _mm256_srli_epi32(x_lo, 1));
    const __m256i raw =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(index.strips), strip_byte, 1);
    const __m256i window =
        _mm256_and_si256(_mm256_srlv_epi32(raw, _mm256_slli_epi32(_mm256_and_si256(x_lo, one), 2)),
                         _mm256_set1_epi32(0xFFFF));
    const __m256i own = _mm256_add_epi32(_mm256_slli_epi32(_mm256_sub_epi32(ox, x_lo), 2),
                                         _mm256_sub_epi32(oy, y_lo));
    const __m256i own_hit = _mm256_and_si256(_mm256_srlv_epi32(window, own), one);
    // The columns and rows a node closer than 10 can occupy, as window_columns and window_rows.
    const __m256i columns = _mm256_sub_epi32(
        _mm256_sllv_epi32(
            one, _mm256_slli_epi32(_mm256_sub_epi32(x_hi, _mm256_sub_epi32(x_lo, one)), 2)),
        one);
    const __m256i rows = _mm256_mullo_epi32(
        _mm256_sub_epi32(_mm256_sllv_epi32(_mm256_set1_epi32(2), _mm256_sub_epi32(y_hi, y_lo)),
                         one),
        _mm256_set1_epi32(0x1111));
    const __m256i tested =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(own_hit, one), lanes_of(live & ~unlooked));
    const __m256i open = _mm256_and_si256(
        _mm256_andnot_si256(_mm256_sllv_epi32(one, own),
                            _mm256_and_si256(window, _mm256_and_si256(columns, rows))),
        tested);

    // Sixteen bits an end: ends 0-3 in the first word, 4-7 in the second.
    alignas(16) uint64_t tests[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(tests),
                    _mm256_castsi256_si128(_mm256_permute4x64_epi64(
                        _mm256_packus_epi32(open, _mm256_setzero_si256()), 0x08)));
    alignas(32) int32_t first_cell[8];
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(first_cell),
        _mm256_add_epi32(_mm256_mullo_epi32(y_lo, _mm256_set1_epi32(node_grid_side)), x_lo));
    const uint32_t own_hits = static_cast<uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(own_hit, 31))));
    const uint32_t closer = closer_in_windows(index, points, ends, tests, first_cell);
    return (outside | ((own_hits | closer) & ~unlooked)) & live;
}
