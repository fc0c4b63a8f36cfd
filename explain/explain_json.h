// Explanations as JSON, in the form documented with the replay format: one object per hero,
// which tamo_decide prints and the replay page draws.
#pragma once

#include <string>

#include "explain/turn_explanation.h"
#include "json/json_writer.h"

const char* search_end_name(SearchEnd end);
const char* tactic_step_name(TacticStep step);

// How much of a route search's tree goes with a hero's explanation.
struct TreeDetail {
    bool include;  // false: the search's summary and route only
    bool exact;    // coordinates exactly, with each node's direction code; else whole units
    int32_t cap;   // nodes drawn at most before the tree is thinned
};

// Appends hero `hero`'s explanation: the tactic's step, rival, close-range action, deadlock
// hold and route search.
void append_hero_explanation(std::string& out, const WorldState& state, int32_t hero,
                             const HeroDecision& decision, const TreeDetail& detail);

// Appends "heroes":[...] for the three heroes of a turn, tree detail for each from `detail_of`.
template <typename DetailOf>
void append_heroes_explanation(std::string& out, const WorldState& state,
                               const TurnExplanation& explanation, DetailOf&& detail_of) {
    append_json_key(out, "heroes");
    JsonArray heroes = begin_json_array(out);
    for (int32_t i = 0; i < hero_count; ++i)
        append_hero_explanation(json_item(heroes), state, i, explanation.trace.heroes[i],
                                detail_of(i));
    end_json_array(heroes);
}
