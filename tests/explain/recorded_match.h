// Recorded matches made to order for the explainer's tests: state streams, some with every
// hero boxed in, and a replay whose header names them and whose result line says how many
// states each seat was sent.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "tests/fixtures/world_fixture.h"

// A ring of 16 obstacles around `centre`: a hero inside cannot see out.
inline void ring_in(WorldState& state, Vec2 centre) {
    for (int j = 0; j < 16; ++j) {
        const double angle = j * (2 * 3.14159265358979 / 16);
        state.obstacles[state.obstacle_count++] = {centre.x + 160 * std::cos(angle),
                                                   centre.y + 160 * std::sin(angle)};
    }
}

// Ticks 0 to count-1 of an open field. Boxed in, every hero is ringed: the homing edition's
// route search of each runs to its node limit every turn, the largest trees there are.
inline std::vector<WorldState> field_states(int count, bool boxed_in) {
    WorldState state = open_field_state();
    if (boxed_in) {
        for (const HeroRecord& hero : state.heroes) ring_in(state, hero.pos);
    }
    std::vector<WorldState> states;
    for (int tick = 0; tick < count; ++tick) {
        state.tick = tick;
        states.push_back(state);
    }
    return states;
}

inline std::string as_bytes(const std::vector<WorldState>& states) {
    return std::string(reinterpret_cast<const char*>(states.data()),
                       states.size() * sizeof(WorldState));
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A replay whose seats ran the homing and chase editions, with streams "s<seat>.states" and
// "s<seat>.commands" beside it. `states_sent[s]` < 0 leaves that seat's count out, as a
// replay from before the count was written.
inline std::string replay_text(const int64_t (&states_sent)[2]) {
    std::string text =
        "{\"type\":\"header\",\"format\":1,\"teams\":["
        "{\"seat\":0,\"edition\":\"homing\",\"states\":\"s0.states\",\"commands\":\"s0.commands\"},"
        "{\"seat\":1,\"edition\":\"chase\",\"states\":\"s1.states\",\"commands\":\"s1.commands\"}"
        "]}\n"
        "{\"type\":\"tick\",\"tick\":0}\n"
        "{\"type\":\"result\",\"ticks_played\":1,\"teams\":[";
    for (int seat = 0; seat < 2; ++seat) {
        text += seat == 0 ? "{\"seat\":0" : ",{\"seat\":1";
        text += ",\"outcome\":\"played\"";
        if (states_sent[seat] >= 0) text += ",\"states_sent\":" + std::to_string(states_sent[seat]);
        text += "}";
    }
    return text + "]}\n";
}
