// The per-state rule of the turn loop, free of any pipe: which states are answered,
// and what is remembered of the turn that was answered last.
#pragma once

#include "link/protocol.h"

struct TurnMemory {
    int32_t last_orders[hero_count];
    int32_t last_tick;
    Vec2 last_targets[hero_count];
    Vec2 last_hero_pos[hero_count];
};

// An edition's tactics: the state being answered and the previous turn in, the command out.
using DecideFn = CommandRecord (*)(const WorldState& state, const TurnMemory& memory);

// Zero-filled, with no tick answered yet.
TurnMemory fresh_turn_memory();

// A state is answered only when its tick differs from the last answered one.
bool is_new_tick(const WorldState& state, const TurnMemory& memory);

// Remembers the command exactly as sent, with the hero positions of the answered state.
void record_turn(TurnMemory& memory, const WorldState& state, const CommandRecord& command);

// One whole step: returns false (nothing to send) for a repeated tick; otherwise decides,
// stores the command in `command` and records the turn.
bool take_turn(const WorldState& state, TurnMemory& memory, DecideFn decide,
               CommandRecord& command);
