// One turn of an edition recomputed with everything needed to say why each hero was sent
// where it was: the tactic's branch, the deadlock hold and each route search's nodes.
#pragma once

#include "tactics/decision_trace.h"
#include "tactics/editions.h"

// About 720 kB: keep one on the heap and reuse it for every turn.
struct TurnExplanation {
    DecisionTrace trace;
    Vec2 points[hero_count][node_capacity];
    int32_t codes[hero_count][node_capacity];
    int32_t parents[hero_count][node_capacity];
};

// Points the trace's search records at this explanation's node arrays; once, before use.
void start_turn_explanation(TurnExplanation& explanation);

// The turn loop's step for one state: false for a repeated tick (not answered, nothing
// recomputed); otherwise the command, exactly as the edition's agent answers it, with
// `explanation` telling why, and the turn remembered in `memory`.
bool explain_turn(Edition edition, const WorldState& state, TurnMemory& memory,
                  TurnExplanation& explanation, CommandRecord& command);
