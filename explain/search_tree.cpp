/*
 * Reads a finished search's trace for drawing: how many nodes it expanded, the route back from the
 * goal, and a tree of stored nodes cut to a cap yet keeping every route node. Each drawn node is
 * tagged with the blocker circle its ray stopped at, found by ray_stopper from a ray shorter than
 * ray_length whose end lies within touch_tolerance of a blocker's rim.
 */
#include "explain/search_tree.h"

#include <cmath>

#include "nav/blockers.h"

namespace {

// A diagonal ray's end lies 0.7071·f along each coordinate, so a ray stopped by a circle
// ends up to 0.002 short of it; anything this close to the circle touched it.
constexpr double touch_tolerance = 0.01;

// How far the ray that placed a node ran, along its axis.
double ray_free_distance(Vec2 from, Vec2 to, int32_t code) {
    // Codes with axis 0 run along x, 2 along y, and 1 or 3 diagonally; a diagonal's length comes
    // back from its x offset, so an offset of 7.071 gives 10.
    const int32_t axis = code % 4;
    if (axis == 0) return std::fabs(to.x - from.x);
    if (axis == 2) return std::fabs(to.y - from.y);
    return std::fabs(to.x - from.x) / 0.7071;
}

}  // namespace

int32_t search_expansions(const SearchTrace& search) {
    switch (search.end) {
        case SearchEnd::direct:
            return 0;
        case SearchEnd::found:
            // A found search counts the head it was expanding when it met the goal.
            return search.head + 1;
        case SearchEnd::exhausted:
        case SearchEnd::limit:
            return search.head;
    }
    return search.head;
}

std::vector<int32_t> search_route(const SearchTrace& search) {
    std::vector<int32_t> route;
    if (search.end != SearchEnd::found) return {0};
    // Follows parents from the last node stored until a parent is negative, which the root's
    // parent must be.
    for (int32_t k = search.newest; k >= 0; k = search.parents[k]) route.push_back(k);
    return route;
}

int32_t ray_stopper(const SearchTrace& search, int32_t node, const Vec2* blockers,
                    int32_t blocker_count) {
    if (node <= 0) return -1;
    const Vec2 end = search.points[node];
    const Vec2 from = search.points[search.parents[node]];
    // A ray that ran its full length, within tolerance, was not stopped; the negated test also
    // rejects a NaN distance.
    if (!(ray_free_distance(from, end, search.codes[node]) < ray_length - touch_tolerance))
        return -1;
    int32_t best = -1;
    double best_gap = touch_tolerance;
    for (int32_t j = 0; j < blocker_count; ++j) {
        const double gap = std::fabs(distance_between(blockers[j], end) - blocker_radius);
        // The nearest rim within tolerance wins, and on a tie the later blocker, because the test
        // is <=.
        if (gap <= best_gap) {
            best = j;
            best_gap = gap;
        }
    }
    return best;
}

DrawnTree draw_search_tree(const WorldState& state, int32_t hero, const SearchTrace& search,
                           const std::vector<int32_t>& route, int32_t cap) {
    DrawnTree tree;
    const int32_t count = search.newest + 1;
    std::vector<int32_t> drawn_index(static_cast<size_t>(count), -1);
    // Zero marks a node to draw, -1 one left out: the first cap nodes and every route node are
    // kept.
    for (int32_t k = 0; k < count && k < cap; ++k) drawn_index[k] = 0;
    for (const int32_t k : route) drawn_index[k] = 0;

    Vec2 all[max_ray_blockers];
    const int32_t all_count = gather_ray_blockers(state, hero, all);
    std::vector<int32_t> blocker_index(static_cast<size_t>(all_count), -1);
    for (int32_t k = 0; k < count; ++k) {
        if (drawn_index[k] < 0) continue;
        // drawn_index now holds each kept node's position in the drawn list, so a child finds its
        // parent's position there.
        drawn_index[k] = static_cast<int32_t>(tree.nodes.size());
        tree.nodes.push_back(k);
        tree.parents.push_back(k == 0 ? -1 : drawn_index[search.parents[k]]);
        const int32_t stopper = ray_stopper(search, k, all, all_count);
        // A blocker is added once, when first met, and every node that met it points to that
        // entry.
        if (stopper >= 0 && blocker_index[stopper] < 0) {
            blocker_index[stopper] = static_cast<int32_t>(tree.blockers.size());
            tree.blockers.push_back(all[stopper]);
        }
        tree.met.push_back(stopper < 0 ? -1 : blocker_index[stopper]);
    }
    return tree;
}
