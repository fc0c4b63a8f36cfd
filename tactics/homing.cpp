#include "tactics/homing.h"

#include "nav/waypoint.h"
#include "tactics/deadlock.h"
#include "tactics/extras.h"

namespace homing {

namespace {

constexpr Vec2 origin{0.0, 0.0};

}  // namespace

CommandRecord decide(const WorldState& state, const TurnMemory& memory) {
    return decide_traced(state, memory, nullptr);
}

CommandRecord decide_traced(const WorldState& state, const TurnMemory& memory,
                            DecisionTrace* trace) {
    if (trace) start_decision_trace(*trace);
    CommandRecord command{};
    set_default_extras(command);

    // Every hero plans its route, even one the interception step redirects below.
    for (int i = 0; i < hero_count; ++i) {
        const bool homebound = state.heroes[i].homebound != 0;
        const Vec2 goal = homebound ? state.home_point : origin;
        command.orders[i] = order_travel;
        command.targets[i] =
            plan_waypoint_traced(i, state, goal, hero_search_trace(trace, i, goal));
        if (trace) trace->heroes[i].step = homebound ? TacticStep::home : TacticStep::travel;
    }

    break_deadlocks(state, memory, command, trace);

    // The first homebound hero ends the step for itself and every hero after it.
    for (int i = 0; i < hero_count; ++i) {
        const HeroRecord& hero = state.heroes[i];
        if (hero.homebound != 0) break;
        if (hero.status == 0 && state.tick > 0) {
            command.orders[i] = order_run;
            command.targets[i] = pick_intercept_target(state);
            if (trace) {
                trace->heroes[i].step = TacticStep::intercept;
                trace->heroes[i].rival = pick_intercept_rival(state);
            }
        }
    }
    return command;
}

Vec2 pick_intercept_target(const WorldState& state) {
    return state.rivals[pick_intercept_rival(state)].pos;
}

int32_t pick_intercept_rival(const WorldState& state) {
    // A later candidate replaces the choice only when strictly nearer, so ties and
    // distances that are not a number keep the lower index.
    int choice = -1;
    double choice_distance = 0.0;
    for (int j = 0; j < hero_count; ++j) {
        if (state.rivals[j].homebound == 0) continue;
        const double d = distance_between(state.rivals[j].pos, state.rival_home_point);
        if (choice < 0 || d < choice_distance) {
            choice = j;
            choice_distance = d;
        }
    }
    if (choice < 0) {
        choice = 0;
        choice_distance = distance_between(state.rivals[0].pos, origin);
        for (int k = 1; k < hero_count; ++k) {
            const double d = distance_between(state.rivals[k].pos, origin);
            if (d < choice_distance) {
                choice = k;
                choice_distance = d;
            }
        }
    }
    return choice;
}

}  // namespace homing
