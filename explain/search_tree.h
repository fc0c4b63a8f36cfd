// What a traced route search left behind, turned into what a person can look at: the route
// from the waypoint back to the goal, which circle stopped each ray, and a tree small enough
// to draw.
#pragma once

#include <vector>

#include "link/protocol.h"
#include "nav/search.h"

// Expansions made: every node whose rays were cast, the last one of a found search only in
// part.
int32_t search_expansions(const SearchTrace& search);

// The node indices from the answer back to the goal (node 0): the whole chain for a found
// search, just the goal otherwise. The trace must hold parents.
std::vector<int32_t> search_route(const SearchTrace& search);

// The index in `blockers` of the circle that stopped the ray which placed `node`, or -1 when
// the ray ran its full length (or for the goal). Worked out after the search from where the
// ray ended: a stopped ray ends where it enters a radius-100 circle.
int32_t ray_stopper(const SearchTrace& search, int32_t node, const Vec2* blockers,
                    int32_t blocker_count);

struct DrawnTree {
    std::vector<int32_t> nodes;    // indices in the search, in the order stored
    std::vector<int32_t> parents;  // index in `nodes` of each node's parent, -1 for the goal
    std::vector<int32_t> met;      // index in `blockers` of the circle that stopped its ray
    std::vector<Vec2> blockers;    // the circles the drawn rays met, in the order first met
};

// The search's tree for drawing. Above `cap` nodes it is thinned: the first `cap` nodes in
// the order stored (the levels nearest the goal) are kept, and every node of `route`, so
// each drawn node's parent is drawn too.
DrawnTree draw_search_tree(const WorldState& state, int32_t hero, const SearchTrace& search,
                           const std::vector<int32_t>& route, int32_t cap);
