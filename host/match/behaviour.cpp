/*
 * Sorts each hero's order in the commands about to be played into holds, detours and intercepts,
 * by comparing its target with the centre, the homes, the rivals and the hero's own position.
 */
#include "host/match/behaviour.h"

#include "host/game/plane.h"

namespace {

bool is_rival_position(const World& world, int seat, Vec2 p) {
    // The rivals are the heroes of seat 1 - seat, the other of the two seats.
    for (const HeroState& rival : world.heroes[1 - seat]) {
        if (p == rival.pos) return true;
    }
    return false;
}

// The points an agent may head for as goals: the centre, a home, a rival.
bool is_goal_point(const World& world, int seat, Vec2 p) {
    return p == Vec2{0, 0} || p == world.homes[0] || p == world.homes[1] ||
           is_rival_position(world, seat, p);
}

}  // namespace

void note_commands(const World& world, BehaviourCounts (&counts)[seat_count],
                   std::vector<GameEvent>& events) {
    for (int seat = 0; seat < seat_count; ++seat) {
        const CommandRecord& command = world.commands[seat];
        for (int hero = 0; hero < hero_count; ++hero) {
            const int32_t order = command.orders[hero];
            const Vec2 target = command.targets[hero];
            // Orders that do not move a hero, and targets that are goals, count neither as holds
            // nor as detours; of those, only a run order aimed at a rival counts, as an intercept.
            if (!moves_by_order(order) || is_goal_point(world, seat, target)) {
                if (order == order_run && is_rival_position(world, seat, target))
                    ++counts[seat].intercepts;
                continue;
            }
            // A moving order to the hero's own place is a hold, counted and also reported as an
            // event.
            if (target == world.heroes[seat][hero].pos) {
                ++counts[seat].holds;
                events.push_back(GameEvent{EventKind::hold, seat, hero, -1, {}});
            } else if (order != order_run) {
                ++counts[seat].detours;
            }
        }
    }
}
