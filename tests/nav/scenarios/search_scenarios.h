// Named states for the waypoint search, shared by the benchmark and the differential test:
// each one drives the search to a particular end or workload.
#pragma once

#include <array>

#include "link/protocol.h"

struct HeroQuery {
    int32_t hero;  // -1: no query
    Vec2 target;
};

struct SearchScenario {
    const char* name;
    WorldState state;
    HeroQuery queries[hero_count];
};

// open field, typical match state, dense obstacles, one hero boxed in, three heroes boxed in,
// exhausted end, and the two boxes again with every obstacle entry in use, in this order.
constexpr int scenario_count = 8;
const std::array<SearchScenario, scenario_count>& search_scenarios();

// The scenario with the given name; the first one when there is none.
const SearchScenario& search_scenario(const char* name);
