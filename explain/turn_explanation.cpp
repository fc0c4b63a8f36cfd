/*
 * Gives each hero's search trace this explanation's own node arrays, then answers each new tick
 * with one traced edition decision, remembering the turn afterwards.
 */
#include "explain/turn_explanation.h"

void start_turn_explanation(TurnExplanation& explanation) {
    for (int32_t i = 0; i < hero_count; ++i) {
        SearchTrace& search = explanation.trace.heroes[i].search;
        // The reset must come before the pointers are set, or it would wipe them.
        search = SearchTrace{};
        search.points = explanation.points[i];
        search.codes = explanation.codes[i];
        search.parents = explanation.parents[i];
    }
}

bool explain_turn(Edition edition, const WorldState& state, TurnMemory& memory,
                  TurnExplanation& explanation, CommandRecord& command) {
    // A repeated tick returns before deciding, so memory and trace stay untouched.
    if (!is_new_tick(state, memory)) return false;
    command = edition_decide_traced(edition)(state, memory, &explanation.trace);
    record_turn(memory, state, command);
    return true;
}
