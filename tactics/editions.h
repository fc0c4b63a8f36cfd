// Our two editions by name, for the tools that replay or check them.
#pragma once

#include "link/turn.h"
#include "tactics/decision_trace.h"

enum class Edition : int32_t { homing, chase };
constexpr int32_t edition_count = 2;

// "homing" or "chase".
const char* edition_name(Edition edition);

// False for any other text.
bool parse_edition(const char* text, Edition& edition);

// The edition's tactics, as the agent built from it runs them.
DecideFn edition_decide(Edition edition);

// The same tactics, also telling what they did with each hero and why.
using DecideTracedFn = CommandRecord (*)(const WorldState& state, const TurnMemory& memory,
                                         DecisionTrace* trace);
DecideTracedFn edition_decide_traced(Edition edition);
