// Small fixtures for the game's rule tests: a world with nothing in the way.
#pragma once

#include "host/game/world.h"

// The map of seed 1 without obstacles, with the drifting objects parked still at the rim.
inline World open_world() {
    World world = make_world(1);
    world.obstacles.clear();
    const Vec2 parked[extra_point_count] = {{0, 1050}, {0, -1050}, {-700, 800}};
    for (int k = 0; k < extra_point_count; ++k) {
        world.extra_points[k] = parked[k];
        world.extra_velocity[k] = {0, 0};
    }
    return world;
}

inline void place(World& world, int seat, int hero, Vec2 pos) {
    HeroState& h = world.heroes[seat][hero];
    h.pos = pos;
    for (Vec2& past : h.history) past = pos;
}

// Keeps every hero of both teams far from the action of a test.
inline World quiet_world() {
    World world = open_world();
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero)
            place(world, seat, hero, {-400.0 + 250 * hero, seat == 0 ? 900.0 : -900.0});
    }
    return world;
}

inline void order(World& world, int seat, int hero, int32_t code, Vec2 target) {
    world.commands[seat].orders[hero] = code;
    world.commands[seat].targets[hero] = target;
}

inline int count_events(const std::vector<GameEvent>& events, EventKind kind) {
    int n = 0;
    for (const GameEvent& e : events) n += e.kind == kind ? 1 : 0;
    return n;
}
