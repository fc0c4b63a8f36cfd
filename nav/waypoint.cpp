#include "nav/waypoint.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "nav/clearance.h"
#include "nav/hero_circles.h"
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

// Everything one search works with, about 480 kB; it lives on the caller's stack for the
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

// Whether one of nodes 0..count-1 lies closer than 10 to `p`, a point inside the disk.
bool has_earlier_node_closer(const NodeStore& store, int32_t count, Vec2 p) {
    if (store.indexed) return has_node_closer_than_spacing(store.index, store.points, p);
    for (int32_t j = 0; j < count; ++j)
        if (is_closer_than_spacing(p, store.points[j])) return true;
    return false;
}

// Whether a new node at `p` is dropped: outside the disk, or closer than 10 to one of nodes
// 0..count-1. A NaN point fails every comparison and stays.
bool is_dropped(const NodeStore& store, int32_t count, Vec2 p) {
    return is_outside_search_disk(p) || (!is_nan(p) && has_earlier_node_closer(store, count, p));
}

// Files a node that stayed; a store that has grown past a few dozen nodes starts its grid.
void file_stayed(NodeStore& store, int32_t newest) {
    if (store.indexed) {
        file_node(store.index, newest, store.points[newest]);
    } else if (newest + 1 >= nodes_before_indexing) {
        clear_node_index(store.index);
        for (int32_t j = 0; j <= newest; ++j) file_node(store.index, j, store.points[j]);
        store.indexed = true;
    }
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
    start_node_store(store, target);
    bucket_ray_blockers(state, hero, search.blockers);
    gather_hero_circles(state, hero, search.blockers.all, search.blockers.all_count,
                        search.circles);
    int32_t newest = 0;
    int32_t head = 0;
    for (;;) {
        if (newest >= expansion_limit)
            return finish(trace, SearchEnd::limit, store, newest, head, target);
        const Vec2 p = store.points[head];
        const int32_t code = store.codes[head];
        // Any free distance above 0 is cast from a NaN node.
        const double shortest_kept =
            is_nan(p) ? std::numeric_limits<double>::denorm_min() : ray_dropped_below;
        FreeDistances free[4];
        cast_rays(search.blockers, p, free);

        // The up to eight ray ends, in the order they are stored: forward then backward on
        // each axis, leaving out the ray back along the axis the node was reached by.
        Vec2 ends[8];
        int32_t end_codes[8];
        int count = 0;
        for (int k = 0; k < 4; ++k) {
            const FreeDistances f = free[k];
            if (f.forward >= shortest_kept && code != k + 4) {
                ends[count] = {p.x + f.forward * axis_direction[k][0],
                               p.y + f.forward * axis_direction[k][1]};
                end_codes[count++] = k;
            }
            if (f.backward >= shortest_kept && code != k) {
                ends[count] = {p.x - f.backward * axis_direction[k][0],
                               p.y - f.backward * axis_direction[k][1]};
                end_codes[count++] = k + 4;
            }
        }
        for (int r = 0; r < count; ++r) {
            if (is_dropped(store, newest + 1, ends[r])) continue;
            ++newest;
            store.points[newest] = ends[r];
            store.codes[newest] = end_codes[r];
            if constexpr (with_parents) trace->parents[newest] = head;
            file_stayed(store, newest);
            if (is_clear_from_hero(search.circles, ends[r]))
                return finish(trace, SearchEnd::found, store, newest, head, ends[r]);
        }
        ++head;
        if (head > newest) return finish(trace, SearchEnd::exhausted, store, newest, head, target);
    }
}

}  // namespace

void start_node_store(NodeStore& store, Vec2 target) {
    store.points[0] = target;
    store.codes[0] = -1;
    store.indexed = false;
}

void report_search_end(SearchTrace* trace, SearchEnd end, const Vec2* points, const int32_t* codes,
                       int32_t newest, int32_t head) {
    if (!trace) return;
    trace->end = end;
    trace->newest = newest;
    trace->head = head;
    if (trace->points) std::memcpy(trace->points, points, sizeof(Vec2) * (newest + 1));
    if (trace->codes) std::memcpy(trace->codes, codes, sizeof(int32_t) * (newest + 1));
}

bool accept_node(NodeStore& store, int32_t& newest) {
    const Vec2 node = store.points[newest];
    if (is_dropped(store, newest, node)) {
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
        const int32_t target_code = -1;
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
