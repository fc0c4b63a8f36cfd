#include "nav/waypoint.h"

#include <cmath>
#include <cstring>

#include "nav/clearance.h"
#include "nav/hero_circles.h"
#include "nav/ray_blockers.h"

namespace {

constexpr double axis_direction[4][2] = {{1.0, 0.0}, {0.7071, 0.7071}, {0.0, 1.0}, {0.7071, -0.7071}};

// Below this many nodes a plain scan is cheaper than clearing the grid.
constexpr int32_t nodes_before_indexing = 48;

// Everything one search works with; about 260 kB, kept on the caller's stack for the call.
struct Search {
    NodeStore store;
    HeroCircles circles;
    RayBlockers blockers;
};

// Outside the disk when the root of the squared distance from the origin exceeds 1200; the
// root is taken only where the square alone does not settle it.
bool is_outside_search_disk(Vec2 p) {
    const double squared = (p.x - 0.0) * (p.x - 0.0) + (p.y - 0.0) * (p.y - 0.0);
    if (squared <= search_radius * search_radius) return false;
    return std::sqrt(squared) > search_radius;
}

Vec2 finish(SearchTrace* trace, SearchEnd end, const NodeStore& store, int32_t newest, int32_t head,
            Vec2 answer) {
    if (trace) {
        trace->end = end;
        trace->newest = newest;
        trace->head = head;
        if (trace->points) std::memcpy(trace->points, store.points, sizeof(Vec2) * (newest + 1));
        if (trace->codes) std::memcpy(trace->codes, store.codes, sizeof(int32_t) * (newest + 1));
    }
    return answer;
}

}  // namespace

void start_node_store(NodeStore& store, Vec2 target) {
    store.points[0] = target;
    store.codes[0] = -1;
    store.indexed = false;
}

bool accept_node(NodeStore& store, int32_t& newest) {
    const Vec2 node = store.points[newest];
    if (is_outside_search_disk(node)) {
        --newest;
        return false;
    }
    // A NaN node is never closer than anything; it stays.
    if (std::isnan(node.x) || std::isnan(node.y)) return true;
    bool crowded = false;
    if (store.indexed) {
        crowded = has_node_closer_than_spacing(store.index, store.points, node);
    } else {
        for (int32_t j = 0; j < newest && !crowded; ++j) crowded = is_closer_than_spacing(node, store.points[j]);
    }
    if (crowded) {
        --newest;
        return false;
    }
    if (store.indexed) {
        file_node(store.index, newest, node);
    } else if (newest + 1 >= nodes_before_indexing) {
        clear_node_index(store.index);
        for (int32_t j = 0; j <= newest; ++j) file_node(store.index, j, store.points[j]);
        store.indexed = true;
    }
    return true;
}

Vec2 plan_waypoint(int32_t hero, const WorldState& state, Vec2 target) {
    return plan_waypoint_traced(hero, state, target, nullptr);
}

Vec2 plan_waypoint_traced(int32_t hero, const WorldState& state, Vec2 target, SearchTrace* trace) {
    Search search;
    NodeStore& store = search.store;
    start_node_store(store, target);
    int32_t newest = 0;
    int32_t head = 0;
    if (is_segment_clear(state.heroes[hero].pos, state, target, hero))
        return finish(trace, SearchEnd::direct, store, newest, head, target);

    gather_hero_circles(state, hero, search.circles);
    bucket_ray_blockers(state, hero, search.blockers);
    for (;;) {
        if (newest >= expansion_limit) return finish(trace, SearchEnd::limit, store, newest, head, target);
        const Vec2 p = store.points[head];
        const int32_t code = store.codes[head];
        Vec2 nearby[max_ray_blockers];
        const int32_t near_count = blockers_near(search.blockers, p, nearby);
        for (int k = 0; k < 4; ++k) {
            const FreeDistances free = free_distances(nearby, near_count, p, k);
            if (free.forward > 0 && code != k + 4) {
                ++newest;
                store.points[newest] = Vec2{p.x + free.forward * axis_direction[k][0],
                                            p.y + free.forward * axis_direction[k][1]};
                store.codes[newest] = k;
                if (accept_node(store, newest) && is_clear_from_hero(search.circles, store.points[newest]))
                    return finish(trace, SearchEnd::found, store, newest, head, store.points[newest]);
            }
            if (free.backward > 0 && code != k) {
                ++newest;
                store.points[newest] = Vec2{p.x - free.backward * axis_direction[k][0],
                                            p.y - free.backward * axis_direction[k][1]};
                store.codes[newest] = k + 4;
                if (accept_node(store, newest) && is_clear_from_hero(search.circles, store.points[newest]))
                    return finish(trace, SearchEnd::found, store, newest, head, store.points[newest]);
            }
        }
        ++head;
        if (head > newest) return finish(trace, SearchEnd::exhausted, store, newest, head, target);
    }
}
