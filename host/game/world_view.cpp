// What one team is told about the world each turn.
#include <cstring>

#include "host/game/world.h"

int32_t hero_status(const HeroState& hero) {
    // Status is 1 unless the hero is recovering; rooting does not change it.
    return hero.recovering > 0 ? 0 : 1;
}

int32_t hero_ready(const HeroState& hero) {
    return hero.charge >= rules::skill_charge_ticks ? 1 : 0;
}

Vec2 linked_point(const World& world, int seat, int hero) {
    // history_head points at the oldest entry, written trail_lag ticks ago, so this reads the
    // hero's position from that far back.
    return world.heroes[seat][hero].history[world.history_head];
}

namespace {

HeroRecord hero_record(const HeroState& hero) {
    HeroRecord record;
    std::memset(&record, 0, sizeof record);
    record.pos = hero.pos;
    record.homebound = hero.homebound ? 1 : 0;
    record.status = hero_status(hero);
    record.ready = hero_ready(hero);
    return record;
}

}  // namespace

WorldState view_for_seat(const World& world, int seat) {
    WorldState state;
    // Zeroing first leaves obstacle slots past obstacle_count, and any padding, at zero.
    std::memset(&state, 0, sizeof state);
    const int rival = 1 - seat;
    state.tick = world.tick;
    for (int i = 0; i < hero_count; ++i) {
        state.heroes[i] = hero_record(world.heroes[seat][i]);
        // Rivals keep their own index order. Only this seat's linked points are sent, not the
        // rivals'.
        state.rivals[i] = hero_record(world.heroes[rival][i]);
        state.linked_points[i] = linked_point(world, seat, i);
    }
    state.home_point = world.homes[seat];
    state.rival_home_point = world.homes[rival];
    for (int k = 0; k < extra_point_count; ++k) state.extra_points[k] = world.extra_points[k];
    // Obstacles beyond obstacle_capacity are left out of the view, but they still block in the
    // world.
    const int count = static_cast<int>(world.obstacles.size()) < obstacle_capacity
                          ? static_cast<int>(world.obstacles.size())
                          : obstacle_capacity;
    state.obstacle_count = count;
    for (int k = 0; k < count; ++k) state.obstacles[k] = world.obstacles[k];
    return state;
}
