#include "nav/waypoint.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "nav/clearance.h"
#include "nav/hero_circles.h"
#include "nav/node_window.h"
#include "nav/ray_blockers.h"
#include "nav/search.h"

namespace {

constexpr double axis_direction[4][2] = {
    {1.0, 0.0}, {0.7071, 0.7071}, {0.0, 1.0}, {0.7071, -0.7071}};

// A ray shorter than this ends closer than 10 to the node it starts from, an earlier node, so
// its end would be dropped at once: it is not cast at all. (A NaN node is the exception: its
// ray ends fail every comparison and stay.)
constexpr double ray_dropped_below = 9.9;

// Below this many nodes a plain scan is cheaper than clearing the grid.
constexpr int32_t nodes_before_indexing = 48;

// Nodes expanded together: their rays are cast and their ends checked against the nodes stored
// before any of them, so that the memory reads of one overlap those of the other; each end is
// then checked one by one against the few nodes stored since. Two is the measured best.
constexpr int32_t expansion_batch = 2;

// Everything one search works with, about 500 kB; it lives on the caller's stack for the
// length of the call, so the search allocates nothing, shares nothing and may run on any
// thread. The decision thread's stack is 1 MiB.
struct Search {
    NodeStore store;
    HeroCircles circles;
    RayBlockers blockers;
};
static_assert(sizeof(Search) < 512 * 1024, "the search must leave most of a 1 MiB stack free");

// Dropped when the root of the squared distance from the origin exceeds 1200 (NaN never
// is); the root is taken only where the square alone does not settle it.
bool is_outside_search_disk(Vec2 p) {
    const double squared = (p.x - 0.0) * (p.x - 0.0) + (p.y - 0.0) * (p.y - 0.0);
    if (squared <= search_radius * search_radius) return false;
    return std::sqrt(squared) > search_radius;
}

bool is_nan(Vec2 p) {
    return std::isnan(p.x) || std::isnan(p.y);
}

// Whether `p` lies closer than 10 to one of nodes first..last, with no branch on the outcome of
// each test: they are few, and a guessed outcome is often wrong.
bool is_closer_to_any(const Vec2* points, int32_t first, int32_t last, Vec2 p) {
    uint32_t closer = 0;
    for (int32_t j = first; j <= last; ++j) closer |= closer_bit(p, points[j]);
    return closer != 0;
}

// The rays each direction code leaves out: code k (reached forward on axis k) the backward ray
// of axis k, code k + 4 the forward one; the target, code -1, none.
constexpr uint32_t ray_back_along(int32_t code) {
    return code < 0 ? 0u : code < 4 ? 2u << (2 * code) : 1u << (2 * (code - 4));
}

Vec2 finish(SearchTrace* trace, SearchEnd end, const NodeStore& store, int32_t newest, int32_t head,
            Vec2 answer) {
    report_search_end(trace, end, store.points, store.codes, newest, head);
    return answer;
}

// Everything after the direct line has been found blocked. Kept out of line so that a clear
// direct line costs no stack for the node store. The `with_parents` build also notes which
// node each ray was cast from, for tools that draw the tree; the agent's build does no such
// work.
template <bool with_parents>
[[gnu::noinline]] Vec2 search_from_target(int32_t hero, const WorldState& state, Vec2 target,
                                          SearchTrace* trace) {
    Search search;
    NodeStore& store = search.store;
    const VectorPath path = vector_path();
    start_node_store(store, target);
    bucket_ray_blockers(state, hero, search.blockers);
    gather_hero_circles(state, hero, search.blockers.all, search.blockers.all_count,
                        search.circles);
    int32_t newest = 0;
    int32_t head = 0;
    struct Expansion {
        EightEnds ends;
        uint32_t kept;  // cast and not dropped against the nodes stored before the batch
    };
    Expansion batch[expansion_batch];
    for (;;) {
        // Nodes head .. head + count - 1 all exist already.
        const int32_t count = std::min(expansion_batch, newest - head + 1);
        const int32_t stored_before = newest + 1;
        for (int32_t i = 0; i < count; ++i) {
            FreeDistances free[4];
            cast_rays(search.blockers, store.points[head + i], free, path);
            batch[i].kept =
                make_ray_ends(store.points[head + i], store.codes[head + i], free, batch[i].ends);
        }
        for (int32_t i = 0; i < count; ++i)
            batch[i].kept &=
                ~dropped_ends(store, stored_before, batch[i].ends, batch[i].kept, path);

        // The ends that stay, in the order they are stored.
        for (int32_t i = 0; i < count; ++i) {
            if (newest >= expansion_limit)
                return finish(trace, SearchEnd::limit, store, newest, head, target);
            const EightEnds& ends = batch[i].ends;
            for (uint32_t left = batch[i].kept; left != 0; left &= left - 1) {
                const int slot = std::countr_zero(left);
                const Vec2 end{ends.x[slot], ends.y[slot]};
                if (is_closer_to_any(store.points, stored_before, newest, end)) continue;
                ++newest;
                store.points[newest] = end;
                store.codes[newest] = static_cast<int8_t>(slot / 2 + 4 * (slot % 2));
                if constexpr (with_parents) trace->parents[newest] = head;
                file_stayed(store, newest);
                if (is_clear_from_hero(search.circles, end))
                    return finish(trace, SearchEnd::found, store, newest, head, end);
            }
            ++head;
            if (head > newest)
                return finish(trace, SearchEnd::exhausted, store, newest, head, target);
        }
    }
}

}  // namespace

uint32_t make_ray_ends(Vec2 p, int32_t code, const FreeDistances (&free)[4], EightEnds& ends) {
    // Any free distance above 0 is cast from a NaN node.
    const __m128d shortest_kept =
        _mm_set1_pd(is_nan(p) ? std::numeric_limits<double>::denorm_min() : ray_dropped_below);
    // The backward end is p + (-f)·direction: negating is exact and a subtraction is the
    // addition of the negated operand, so it is p - f·direction to the bit.
    const __m128d backward_negated = _mm_setr_pd(0.0, -0.0);
    uint32_t cast = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128d f = _mm_loadu_pd(&free[k].forward);  // forward, backward
        const __m128d signed_f = _mm_xor_pd(f, backward_negated);
        _mm_store_pd(
            ends.x + 2 * k,
            _mm_add_pd(_mm_set1_pd(p.x), _mm_mul_pd(signed_f, _mm_set1_pd(axis_direction[k][0]))));
        _mm_store_pd(
            ends.y + 2 * k,
            _mm_add_pd(_mm_set1_pd(p.y), _mm_mul_pd(signed_f, _mm_set1_pd(axis_direction[k][1]))));
        cast |= static_cast<uint32_t>(_mm_movemask_pd(_mm_cmpge_pd(f, shortest_kept))) << (2 * k);
    }
    return cast & ~ray_back_along(code);
}

uint32_t dropped_ends(const NodeStore& store, int32_t count, const EightEnds& ends, uint32_t live,
                      VectorPath path) {
    // The grid holds exactly nodes 0..count-1 once the store is indexed; before, they are few
    // and scanned.
    if (store.indexed) return dropped_in_grid(store.index, store.points, ends, live, path);
    uint32_t dropped = 0;
    for (uint32_t left = live; left != 0; left &= left - 1) {
        const int slot = std::countr_zero(left);
        const Vec2 p{ends.x[slot], ends.y[slot]};
        bool drop = is_outside_search_disk(p);
        for (int32_t j = 0; j < count && !drop && !is_nan(p); ++j)
            drop = is_closer_than_spacing(p, store.points[j]);
        dropped |= static_cast<uint32_t>(drop) << slot;
    }
    return dropped;
}

void file_stayed(NodeStore& store, int32_t newest) {
    if (store.indexed) {
        file_node(store.index, newest, store.points[newest]);
    } else if (newest + 1 >= nodes_before_indexing) {
        clear_node_index(store.index);
        for (int32_t j = 0; j <= newest; ++j) file_node(store.index, j, store.points[j]);
        store.indexed = true;
    }
}

void start_node_store(NodeStore& store, Vec2 target) {
    store.points[0] = target;
    store.codes[0] = -1;
    store.indexed = false;
}

void report_search_end(SearchTrace* trace, SearchEnd end, const Vec2* points, const int8_t* codes,
                       int32_t newest, int32_t head) {
    if (!trace) return;
    trace->end = end;
    trace->newest = newest;
    trace->head = head;
    if (trace->points) std::memcpy(trace->points, points, sizeof(Vec2) * (newest + 1));
    if (trace->codes)
        for (int32_t j = 0; j <= newest; ++j) trace->codes[j] = codes[j];
}

bool accept_node(NodeStore& store, int32_t& newest, VectorPath path) {
    EightEnds ends{};
    ends.x[0] = store.points[newest].x;
    ends.y[0] = store.points[newest].y;
    if (dropped_ends(store, newest, ends, 1, path) != 0) {
        --newest;
        return false;
    }
    file_stayed(store, newest);
    return true;
}

Vec2 plan_waypoint(int32_t hero, const WorldState& state, Vec2 target) {
    return plan_waypoint_traced(hero, state, target, nullptr);
}

Vec2 plan_waypoint_traced(int32_t hero, const WorldState& state, Vec2 target, SearchTrace* trace) {
    if (is_segment_clear(state.heroes[hero].pos, state, target, hero)) {
        const int8_t target_code = -1;
        report_search_end(trace, SearchEnd::direct, &target, &target_code, 0, 0);
        if (trace && trace->parents) trace->parents[0] = -1;
        return target;
    }
    if (trace && trace->parents) {
        trace->parents[0] = -1;
        return search_from_target<true>(hero, state, target, trace);
    }
    return search_from_target<false>(hero, state, target, trace);
}
