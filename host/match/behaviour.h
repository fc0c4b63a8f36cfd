// What the commands say about the agents' reasoning, seen from outside them: a statistic of
// the match, not a rule of the world.
#pragma once

#include <cstdint>
#include <vector>

#include "host/game/world.h"

struct BehaviourCounts {
    int32_t holds;       // a hero told to stand where it stands (the deadlock breaker's hold)
    int32_t misses;      // turn deadlines passed without a command
    int32_t detours;     // hero turns steered to a waypoint rather than a goal
    int32_t intercepts;  // hero turns sent straight at a rival (order code 0)
};

// Reads the commands in force just before the world plays them: appends a hold event for
// each hero told to stay where it stands, and counts holds, detours and intercepts.
void note_commands(const World& world, BehaviourCounts (&counts)[seat_count],
                   std::vector<GameEvent>& events);
