// A state whose every blocker centre lies far from the area the tests use; each test then
// places only the blockers it is about.
#pragma once

#include <cstring>

#include "link/protocol.h"

inline WorldState far_state() {
    WorldState state;
    std::memset(&state, 0, sizeof state);
    const Vec2 far{0.0, 5000.0};
    for (int j = 0; j < hero_count; ++j) {
        state.heroes[j].pos = far;
        state.rivals[j].pos = far;
        state.linked_points[j] = far;
        state.extra_points[j] = far;
    }
    state.home_point = far;
    state.rival_home_point = far;
    for (Vec2& obstacle : state.obstacles) obstacle = far;
    state.obstacle_count = 0;
    return state;
}
