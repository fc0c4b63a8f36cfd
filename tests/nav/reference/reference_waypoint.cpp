/*
 * Plans a waypoint by breadth-first expansion from the target: each node casts rays both ways
 * along four axes, each ray stops where it enters a blocker circle, and the ray ends become new
 * nodes. A node is kept only within search_radius of the origin and at least node_spacing from
 * every earlier node, and the first kept node with a clear segment from the hero is the answer.
 * The store fills in order, head walks it as the queue front, and every exit passes through finish
 * so the trace sees the final store; on the other exits the target itself is returned.
 */
#include <cmath>
#include <cstring>

#include "reference_nav.h"

namespace reference {

namespace {

// The four ray axes, always visited in this order. The side vector of axis k is the line
// normal of axis (k + 2) mod 4; the diagonals use the literal 0.7071.
constexpr int32_t axis_normal[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};
// Forward ray ends add free.forward times these steps; backward ends subtract free.backward times
// them.
constexpr double axis_direction[4][2] = {
    {1.0, 0.0}, {0.7071, 0.7071}, {0.0, 1.0}, {0.7071, -0.7071}};

struct FreeDistances {
    double forward;
    double backward;
};

// Shortens both rays of axis k through p to where the axis line enters a blocker circle.
// NaN never replaces a free distance: each comparison with it fails.
void shorten_by(FreeDistances& free, Vec2 p, int k, Vec2 q) {
    // Worked case, with the radius of 100 named above: axis 0 through p (0, 0) and blocker q (300,
    // 60) gives d 60, t 300, e 300 - 80 = 220, and s 300 > 0, so the forward ray shrinks to 220.
    const double a = axis_normal[k][0];
    const double b = axis_normal[k][1];
    const double u = axis_normal[(k + 2) % 4][0];
    const double v = axis_normal[(k + 2) % 4][1];
    const double l = a * p.x + b * p.y;
    const double n = std::sqrt(a * a + b * b);
    const double d = std::fabs(a * q.x + b * q.y - l) / n;
    if (!(d < blocker_radius)) return;
    // e is the distance along the axis to where the line enters the circle; with p inside the
    // circle it goes negative, and once it is the minimum the caller skips that ray.
    const double t = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) - d * d);
    const double e = t - std::sqrt(blocker_radius * blocker_radius - d * d);
    const double s = (u * q.x + v * q.y) - (u * p.x + v * p.y);
    // A blocker with s exactly zero counts as behind.
    if (s > 0) {
        if (e < free.forward) free.forward = e;
    } else {
        if (e < free.backward) free.backward = e;
    }
}

// Rays stop only at the radius-100 circles: obstacles, extra points, the other heroes'
// linked points and the other heroes. Home points and rivals never stop a ray.
FreeDistances cast_rays(const WorldState& state, int32_t hero, Vec2 p, int k) {
    FreeDistances free{ray_length, ray_length};
    const int32_t count = usable_obstacle_count(state);
    for (int32_t j = 0; j < count; ++j) shorten_by(free, p, k, state.obstacles[j]);
    for (int32_t j = 0; j < hero_count; ++j) shorten_by(free, p, k, state.extra_points[j]);
    for (int32_t j = 0; j < hero_count; ++j)
        if (j != hero) shorten_by(free, p, k, state.linked_points[j]);
    for (int32_t j = 0; j < hero_count; ++j)
        if (j != hero) shorten_by(free, p, k, state.heroes[j].pos);
    return free;
}

double distance(Vec2 p, Vec2 q) {
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
}

// Every return passes through here so the trace records the final newest and head along with the
// nodes and codes.
Vec2 finish(SearchTrace* trace, SearchEnd end, const NodeStore& store, int32_t newest, int32_t head,
            Vec2 answer) {
    report_search_end(trace, end, store.points, store.codes, newest, head);
    return answer;
}

}  // namespace

// A rejected node is dropped by decrementing newest, so the caller's next ++newest reuses its
// slot; a node exactly at search_radius, or exactly node_spacing from an earlier node, is kept.
bool accept_node(const NodeStore& store, int32_t& newest) {
    const Vec2 node = store.points[newest];
    if (distance(node, Vec2{0.0, 0.0}) > search_radius) {
        --newest;
        return false;
    }
    for (int32_t j = 0; j < newest; ++j) {
        if (distance(node, store.points[j]) < node_spacing) {
            --newest;
            return false;
        }
    }
    return true;
}

Vec2 plan_waypoint(int32_t hero, const WorldState& state, Vec2 target) {
    return reference::plan_waypoint_traced(hero, state, target, nullptr);
}

Vec2 plan_waypoint_traced(int32_t hero, const WorldState& state, Vec2 target, SearchTrace* trace) {
    const Vec2 h = state.heroes[hero].pos;
    NodeStore store;  // 200,000 bytes of the caller's stack, for this call only
    store.points[0] = target;
    // Code -1 matches no k or k + 4, so the target expands in all eight directions.
    store.codes[0] = -1;
    int32_t newest = 0;
    int32_t head = 0;
    if (trace && trace->parents) trace->parents[0] = -1;
    if (reference::is_segment_clear(h, state, target, hero))
        return finish(trace, SearchEnd::direct, store, newest, head, target);

    for (;;) {
        // The limit is checked only before each expansion, so one expansion can carry newest up to
        // seven past expansion_limit.
        if (newest >= expansion_limit)
            return finish(trace, SearchEnd::limit, store, newest, head, target);
        const Vec2 p = store.points[head];
        const int32_t code = store.codes[head];
        for (int k = 0; k < 4; ++k) {
            const FreeDistances free = cast_rays(state, hero, p, k);
            // A node reached by the backward ray of axis k (code k + 4) casts no forward ray on k,
            // which would head back toward its parent; the backward test below mirrors this.
            if (free.forward > 0 && code != k + 4) {
                ++newest;
                store.points[newest] = Vec2{p.x + free.forward * axis_direction[k][0],
                                            p.y + free.forward * axis_direction[k][1]};
                store.codes[newest] = k;
                if (trace && trace->parents) trace->parents[newest] = head;
                if (accept_node(store, newest) &&
                    reference::is_segment_clear(h, state, store.points[newest], hero))
                    return finish(trace, SearchEnd::found, store, newest, head,
                                  store.points[newest]);
            }
            if (free.backward > 0 && code != k) {
                ++newest;
                store.points[newest] = Vec2{p.x - free.backward * axis_direction[k][0],
                                            p.y - free.backward * axis_direction[k][1]};
                store.codes[newest] = k + 4;
                if (trace && trace->parents) trace->parents[newest] = head;
                if (accept_node(store, newest) &&
                    reference::is_segment_clear(h, state, store.points[newest], hero))
                    return finish(trace, SearchEnd::found, store, newest, head,
                                  store.points[newest]);
            }
        }
        // head past newest means every stored node has been expanded without finding a clear one.
        ++head;
        if (head > newest) return finish(trace, SearchEnd::exhausted, store, newest, head, target);
    }
}

}  // namespace reference
