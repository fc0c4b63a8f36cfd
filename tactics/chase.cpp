#include "tactics/chase.h"

#include "nav/waypoint.h"
#include "tactics/deadlock.h"
#include "tactics/extras.h"

namespace chase {

namespace {

constexpr int32_t chase_order = 1;
constexpr int32_t rival_one_order = 0;
constexpr int32_t close_order = 4;  // close to rival 0 and not ready
constexpr int32_t ready_extra = 3;  // first slot of a ready hero close to rival 0
constexpr double close_range = 300.0;

}  // namespace

CommandRecord decide(const WorldState& state, const TurnMemory& memory) {
    CommandRecord command{};
    set_default_extras(command);

    const Vec2 rival_zero = state.rivals[0].pos;
    for (int i = 0; i < hero_count; ++i) {
        const HeroRecord& hero = state.heroes[i];
        if (hero.status != 0) {
            command.orders[i] = chase_order;
            command.targets[i] = plan_waypoint(i, state, rival_zero);
        } else {
            // Straight for rival 1, with no route search.
            command.orders[i] = rival_one_order;
            command.targets[i] = state.rivals[1].pos;
        }
        // A distance that is not a number is never close.
        if (distance_between(rival_zero, hero.pos) < close_range) {
            if (hero.ready != 0) {
                command.extras[i][0] = ready_extra;
            } else {
                command.orders[i] = close_order;
            }
        }
    }

    // Last step: a hold it sets always reaches the host.
    break_deadlocks(state, memory, command);
    return command;
}

}  // namespace chase
