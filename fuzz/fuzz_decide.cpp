// A stream of world states, as the host sends them, through both editions' turns; and on each
// state the fast waypoint search against the plain one, which must agree bit for bit.
//
// The input is read as consecutive 2808-byte records; a trailing partial record is padded with
// zeros, so every input gives at least one state. Only the first few states are read: enough
// for a repeated tick and for the deadlock breaker, which looks at the previous turn.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/turn.h"
#include "nav/search.h"
#include "tactics/chase.h"
#include "tactics/homing.h"
#include "tests/nav/reference/reference_nav.h"

namespace {

constexpr size_t max_states = 4;

// The goals the tactics search towards, and rival 1, which chase runs at.
constexpr int goal_count = 4;
Vec2 goal(const WorldState& state, int which) {
    switch (which) {
        case 0:
            return {0.0, 0.0};
        case 1:
            return state.home_point;
        case 2:
            return state.rivals[0].pos;
        default:
            return state.rivals[1].pos;
    }
}

// Node buffers for one trace each: too large for the stack.
struct Nodes {
    Vec2 points[node_capacity];
    int32_t codes[node_capacity];
};
Nodes fast_nodes;
Nodes plain_nodes;

// A search that runs to the node limit takes the plain search up to a second or more under
// the sanitizers, so only the first such search of an input is checked.
void require_same_search(const WorldState& state, int32_t hero, Vec2 target, bool& limit_checked) {
    SearchTrace fast{};
    fast.points = fast_nodes.points;
    fast.codes = fast_nodes.codes;
    const Vec2 fast_answer = plan_waypoint_traced(hero, state, target, &fast);
    if (fast.end == SearchEnd::limit) {
        if (limit_checked) return;
        limit_checked = true;
    }
    SearchTrace plain{};
    plain.points = plain_nodes.points;
    plain.codes = plain_nodes.codes;
    const Vec2 plain_answer = reference::plan_waypoint_traced(hero, state, target, &plain);
    if (std::memcmp(&fast_answer, &plain_answer, sizeof(Vec2)) != 0) __builtin_trap();
    if (fast.end != plain.end || fast.newest != plain.newest || fast.head != plain.head)
        __builtin_trap();
    const size_t n = static_cast<size_t>(plain.newest) + 1;
    if (std::memcmp(fast_nodes.points, plain_nodes.points, n * sizeof(Vec2)) != 0) __builtin_trap();
    if (std::memcmp(fast_nodes.codes, plain_nodes.codes, n * sizeof(int32_t)) != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t states = (size + sizeof(WorldState) - 1) / sizeof(WorldState);
    if (states == 0) states = 1;
    if (states > max_states) states = max_states;

    TurnMemory homing_memory = fresh_turn_memory();
    TurnMemory chase_memory = fresh_turn_memory();
    bool limit_checked = false;
    for (size_t i = 0; i < states; ++i) {
        WorldState state;
        std::memset(&state, 0, sizeof state);
        const size_t at = i * sizeof state;
        if (at < size) {
            const size_t left = size - at;
            std::memcpy(&state, data + at, left < sizeof state ? left : sizeof state);
        }
        CommandRecord command;
        take_turn(state, homing_memory, &homing::decide, command);
        take_turn(state, chase_memory, &chase::decide, command);

        // The plain search is slow, so an input compares twelve searches in all: every hero
        // towards every goal, spread over its states.
        for (size_t pair = i; pair < hero_count * goal_count; pair += states) {
            const int32_t hero = static_cast<int32_t>(pair % hero_count);
            const Vec2 target = goal(state, static_cast<int>(pair / hero_count));
            require_same_search(state, hero, target, limit_checked);
        }
    }
    return 0;
}
