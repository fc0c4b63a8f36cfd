// What one turn's tactics did with each hero and why, for the tools that explain a recorded
// match. The agent passes no trace and so does none of this work.
#pragma once

#include "link/protocol.h"
#include "nav/waypoint.h"

// The tactic's branch for a hero.
enum class TacticStep : int32_t {
    travel,     // homing: towards the centre
    home,       // homing: homebound, towards its home
    intercept,  // homing: straight at a rival
    chase,      // chase: along waypoints towards rival 0
    run,        // chase: straight at rival 1, no route search
};

// Chase within close range of rival 0: the order or the first option slot changed.
enum class CloseAction : int32_t { none, strike, skill };

struct HeroDecision {
    TacticStep step;
    int32_t rival;  // the rival the step aims at, or -1
    CloseAction close;
    int32_t held_with;  // the hero whose closeness made the deadlock breaker hold it, or -1
    bool searched;      // whether a route search was made; then `goal` and `search` tell it
    Vec2 goal;
    SearchTrace search;  // its node arrays, when wanted, are set by the caller
};

struct DecisionTrace {
    HeroDecision heroes[hero_count];
};

// Clears what a turn fills in, keeping the node arrays the caller set.
inline void start_decision_trace(DecisionTrace& trace) {
    for (HeroDecision& hero : trace.heroes) {
        hero.step = TacticStep::travel;
        hero.rival = -1;
        hero.close = CloseAction::none;
        hero.held_with = -1;
        hero.searched = false;
        hero.goal = {0.0, 0.0};
    }
}

// The trace of hero i's route search, or null when no trace is wanted.
inline SearchTrace* hero_search_trace(DecisionTrace* trace, int32_t hero, Vec2 goal) {
    if (!trace) return nullptr;
    trace->heroes[hero].searched = true;
    trace->heroes[hero].goal = goal;
    return &trace->heroes[hero].search;
}
