// States for the tactics tests: an open field in which every straight path between the
// heroes' positions and the points the tactics aim for is clear.
#pragma once

#include <cstring>

#include "link/protocol.h"
#include "link/turn.h"

// Heroes stand on three sides of the origin; every blocker that is not a hero stands far
// outside the play area.
inline WorldState open_field_state() {
    WorldState state{};
    state.tick = 5;
    const Vec2 hero_positions[hero_count] = {{-600.0, 0.0}, {0.0, 600.0}, {600.0, 0.0}};
    const Vec2 rival_positions[hero_count] = {{-400.0, -400.0}, {100.0, -300.0}, {500.0, -500.0}};
    for (int i = 0; i < hero_count; ++i) {
        state.heroes[i].pos = hero_positions[i];
        state.heroes[i].status = 1;
        state.rivals[i].pos = rival_positions[i];
        state.linked_points[i] = {5000.0, 1000.0 * i};
        state.extra_points[i] = {-5000.0, 1000.0 * i};
    }
    state.home_point = {0.0, -5000.0};
    state.rival_home_point = {0.0, 5000.0};
    return state;
}

// A previous turn in which hero i was sent travelling (order 1) from `positions[i]` towards
// a point 500 away.
inline TurnMemory travelling_memory(const Vec2 (&positions)[hero_count]) {
    TurnMemory memory = fresh_turn_memory();
    memory.last_tick = 4;
    for (int i = 0; i < hero_count; ++i) {
        memory.last_orders[i] = 1;
        memory.last_hero_pos[i] = positions[i];
        memory.last_targets[i] = {positions[i].x + 500.0, positions[i].y};
    }
    return memory;
}

inline bool same_point(Vec2 a, Vec2 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
