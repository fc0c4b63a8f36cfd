/*
 * Builds one turn's command hero by hero: each hero is sent on a waypoint route toward rival 0 or
 * straight at rival 1, and then, if it is close to rival 0, gets its skill slot set or its order
 * turned into a strike. break_deadlocks runs last over the whole command. decide passes a null
 * trace, so every trace write is guarded.
 */
#include "tactics/chase.h"

#include "nav/waypoint.h"
#include "tactics/deadlock.h"
#include "tactics/extras.h"

namespace chase {

namespace {

// A hero strictly nearer than this to rival 0 is close: 299 is close, 300 is not.
constexpr double close_range = 300.0;

}  // namespace

CommandRecord decide(const WorldState& state, const TurnMemory& memory) {
    return decide_traced(state, memory, nullptr);
}

CommandRecord decide_traced(const WorldState& state, const TurnMemory& memory,
                            DecisionTrace* trace) {
    if (trace) start_decision_trace(*trace);
    CommandRecord command{};
    // The defaults go in first, so a close, ready hero only overwrites slot 0.
    set_default_extras(command);

    // Read once and used both as the route goal and for the range test.
    const Vec2 rival_zero = state.rivals[0].pos;
    for (int i = 0; i < hero_count; ++i) {
        const HeroRecord& hero = state.heroes[i];
        // Any nonzero status travels; only status 0 runs.
        if (hero.status != 0) {
            command.orders[i] = order_travel;
            command.targets[i] =
                plan_waypoint_traced(i, state, rival_zero, hero_search_trace(trace, i, rival_zero));
            if (trace) {
                trace->heroes[i].step = TacticStep::chase;
                trace->heroes[i].rival = 0;
            }
        } else {
            // Straight for rival 1, with no route search.
            command.orders[i] = order_run;
            command.targets[i] = state.rivals[1].pos;
            if (trace) {
                trace->heroes[i].step = TacticStep::run;
                trace->heroes[i].rival = 1;
            }
        }
        // A distance that is not a number is never close.
        if (distance_between(rival_zero, hero.pos) < close_range) {
            if (hero.ready != 0) {
                command.extras[i][0] = option_skill;
            } else {
                // The travel or run order is replaced, but the target set above stays.
                command.orders[i] = order_strike;
            }
            if (trace)
                trace->heroes[i].close = hero.ready != 0 ? CloseAction::skill : CloseAction::strike;
        }
    }

    // Last step: a hold it sets always reaches the host.
    break_deadlocks(state, memory, command, trace);
    return command;
}

}  // namespace chase
