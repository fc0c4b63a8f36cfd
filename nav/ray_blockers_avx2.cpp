// The cast on AVX2: all four axes of a blocker in the lanes of one register, in the order of a
// RayBlocker's terms (axes 0, 2, 1, 3). Each lane performs the SSE2 cast's steps in their
// order, so the two casts answer bit for bit alike. Compiled for AVX2 function by function, so
// nothing of it runs on a processor without it unless cast_rays is told to.
#include <immintrin.h>

#include <cmath>
#include <limits>

#include "nav/ray_blockers.h"
#include "nav/search_constants.h"

#define TAMO_AVX2 [[gnu::target("avx2,bmi,bmi2")]]

namespace {

// The terms of the four axes that depend on the node alone.
struct NodeAxes {
    __m256d l;       // a·P.x + b·P.y
    __m256d p_side;  // u·P.x + v·P.y
};

// The same steps as the SSE2 cast's shorten_pair, on all four axes: d counted when below
// 100; e = sqrt(squared - d²) - sqrt(10000 - d²); the forward distance takes e when the blocker
// lies ahead on the side vector, the backward one otherwise, and only when e is less (MINPD keeps
// its second operand unless the first is less, so NaN never replaces). A blocker out of reach
// counts on no lane instead of being skipped: with four lanes a root, the guess whether to
// skip costs more than it saves.
TAMO_AVX2 inline void shorten_axes(__m256d& forward, __m256d& backward, const NodeAxes& axes,
                                   Vec2 p, Vec2 q, const RayBlocker& terms) {
    const double squared = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
    const __m256d both = _mm256_set1_pd(squared);
    const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    // The norm is 1 on axes 0 and 2 and a division by 1 is exact: only the upper half divides.
    const __m256d offset =
        _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(_mm256_load_pd(terms.line), axes.l));
    const __m256d d = _mm256_insertf128_pd(
        offset, _mm_div_pd(_mm256_extractf128_pd(offset, 1), _mm_set1_pd(std::sqrt(2.0))), 1);
    const __m256d near =
        _mm256_and_pd(_mm256_cmp_pd(d, _mm256_set1_pd(blocker_radius), _CMP_LT_OQ),
                      _mm256_cmp_pd(both, _mm256_set1_pd(reach_squared), _CMP_LT_OQ));
    const __m256d d_squared = _mm256_mul_pd(d, d);
    const __m256d t = _mm256_sqrt_pd(_mm256_sub_pd(both, d_squared));
    const __m256d e = _mm256_sub_pd(
        t,
        _mm256_sqrt_pd(_mm256_sub_pd(_mm256_set1_pd(blocker_radius * blocker_radius), d_squared)));
    const __m256d counted = _mm256_blendv_pd(infinity, e, near);
    const __m256d ahead = _mm256_cmp_pd(_mm256_sub_pd(_mm256_load_pd(terms.side), axes.p_side),
                                        _mm256_setzero_pd(), _CMP_GT_OQ);
    forward = _mm256_min_pd(_mm256_blendv_pd(infinity, counted, ahead), forward);
    backward = _mm256_min_pd(_mm256_blendv_pd(counted, infinity, ahead), backward);
}

}  // namespace

TAMO_AVX2 void cast_rays_avx2(const RayBlockers& blockers, BlockerList list, Vec2 p,
                              FreeDistances free[4]) {
    __m256d forward = _mm256_set1_pd(ray_length);
    __m256d backward = forward;
    // The side vector of axis k is the normal of axis (k + 2) mod 4: the lane beside it.
    const __m256d l =
        _mm256_setr_pd(axis_line(0, p), axis_line(2, p), axis_line(1, p), axis_line(3, p));
    const NodeAxes axes{l, _mm256_permute_pd(l, 0b0101)};
    for (int32_t j = 0; j < list.count; ++j)
        shorten_axes(forward, backward, axes, p, blockers.all[list.at[j]],
                     blockers.terms[list.at[j]]);
    alignas(32) double forwards[4], backwards[4];
    _mm256_store_pd(forwards, forward);
    _mm256_store_pd(backwards, backward);
    for (int lane = 0; lane < 4; ++lane)
        free[cast_lane_axis[lane]] = {forwards[lane], backwards[lane]};
}
