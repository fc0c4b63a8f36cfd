/*
 * Answers each world state at most once per tick: take_turn skips a state whose tick equals the
 * recorded one, otherwise asks decide for a command and records it with the hero positions.
 */
#include "link/turn.h"

TurnMemory fresh_turn_memory() {
    TurnMemory memory{};
    // -1 means no tick answered yet, so any first state with another tick is new.
    memory.last_tick = -1;
    return memory;
}

bool is_new_tick(const WorldState& state, const TurnMemory& memory) {
    return state.tick != memory.last_tick;
}

void record_turn(TurnMemory& memory, const WorldState& state, const CommandRecord& command) {
    for (int i = 0; i < hero_count; ++i) {
        memory.last_targets[i] = command.targets[i];
        memory.last_orders[i] = command.orders[i];
        memory.last_hero_pos[i] = state.heroes[i].pos;
    }
    memory.last_tick = state.tick;
}

bool take_turn(const WorldState& state, TurnMemory& memory, DecideFn decide,
               CommandRecord& command) {
    if (!is_new_tick(state, memory)) return false;
    // decide reads memory before record_turn overwrites it, so it sees the previous turn.
    command = decide(state, memory);
    record_turn(memory, state, command);
    return true;
}
