#include "tactics/deadlock.h"

namespace {

// Moved less than this: did not move. Farther than this from its target: had ground to cover.
constexpr double still_distance = 1.0;
constexpr double close_distance = 200.0;  // stuck heroes nearer than this block each other

// A hero is stuck when it was sent travelling, still had ground to cover, and did not move.
// Every comparison is strict, so a coordinate that is not a number never makes a hero stuck.
bool is_stuck(const WorldState& state, const TurnMemory& memory, int hero) {
    const Vec2 was_at = memory.last_hero_pos[hero];
    return memory.last_orders[hero] == order_travel &&
           distance_between(was_at, memory.last_targets[hero]) > still_distance &&
           distance_between(was_at, state.heroes[hero].pos) < still_distance;
}

}  // namespace

void break_deadlocks(const WorldState& state, const TurnMemory& memory, CommandRecord& command,
                     DecisionTrace* trace) {
    int stuck[hero_count];
    int stuck_count = 0;
    for (int i = 0; i < hero_count; ++i) {
        if (is_stuck(state, memory, i)) stuck[stuck_count++] = i;
    }
    // Only the earlier hero of a close pair holds, so the other can move out of its way.
    for (int a = 0; a + 1 < stuck_count; ++a) {
        for (int k = a + 1; k < stuck_count; ++k) {
            const int b = stuck[a];
            const int c = stuck[k];
            if (distance_between(memory.last_hero_pos[b], memory.last_hero_pos[c]) <
                close_distance) {
                command.targets[b] = state.heroes[b].pos;
                if (trace) trace->heroes[b].held_with = c;
            }
        }
    }
}
