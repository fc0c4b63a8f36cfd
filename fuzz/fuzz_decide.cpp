// A stream of world states, as the host sends them, through both editions' turns, plain and
// explained: the explained turn must answer the same bytes and its explanation must be JSON
// that reads back. And on each state the fast waypoint search against the plain one, which
// must agree bit for bit, on every vector path this processor can run.
//
// The input is read as consecutive 2808-byte records; a trailing partial record is padded with
// zeros, so every input gives at least one state. Only the first few states are read: enough
// for a repeated tick and for the deadlock breaker, which looks at the previous turn.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "explain/explain_json.h"
#include "json/json_reader.h"
#include "link/turn.h"
#include "nav/search.h"
#include "nav/vector_path.h"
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

// The fast search on `path`, its answer and trace into `answer` and `fast_nodes`.
SearchTrace fast_search(const WorldState& state, int32_t hero, Vec2 target, VectorPath path,
                        Vec2& answer) {
    force_vector_path(path);
    SearchTrace fast{};
    fast.points = fast_nodes.points;
    fast.codes = fast_nodes.codes;
    answer = plan_waypoint_traced(hero, state, target, &fast);
    force_vector_path(detected_vector_path());
    return fast;
}

// A search that runs to the node limit takes the plain search up to a second or more under
// the sanitizers, so only the first such search of an input is checked. The fast search runs
// on each vector path this processor has, forced in turn; the turns run on the detected one.
void require_same_search(const WorldState& state, int32_t hero, Vec2 target, bool& limit_checked) {
    Vec2 sse2_answer;
    SearchTrace fast = fast_search(state, hero, target, VectorPath::sse2, sse2_answer);
    if (fast.end == SearchEnd::limit) {
        if (limit_checked) return;
        limit_checked = true;
    }
    SearchTrace plain{};
    plain.points = plain_nodes.points;
    plain.codes = plain_nodes.codes;
    const Vec2 plain_answer = reference::plan_waypoint_traced(hero, state, target, &plain);
    const size_t n = static_cast<size_t>(plain.newest) + 1;
    for (VectorPath path : {VectorPath::sse2, VectorPath::avx2}) {
        if (path == VectorPath::avx2 && detected_vector_path() != VectorPath::avx2) continue;
        Vec2 fast_answer = sse2_answer;
        if (path != VectorPath::sse2) fast = fast_search(state, hero, target, path, fast_answer);
        if (std::memcmp(&fast_answer, &plain_answer, sizeof(Vec2)) != 0) __builtin_trap();
        if (fast.end != plain.end || fast.newest != plain.newest || fast.head != plain.head)
            __builtin_trap();
        if (std::memcmp(fast_nodes.points, plain_nodes.points, n * sizeof(Vec2)) != 0)
            __builtin_trap();
        if (std::memcmp(fast_nodes.codes, plain_nodes.codes, n * sizeof(int32_t)) != 0)
            __builtin_trap();
    }
}

void require(bool holds) {
    if (!holds) __builtin_trap();
}

// One turn both ways: the plain turn and the explained one agree, and the explanation, with
// trees thinned as for the page, is JSON.
void require_same_turn(Edition edition, const WorldState& state, TurnMemory& plain_memory,
                       TurnMemory& explained_memory) {
    static const std::unique_ptr<TurnExplanation> explanation = [] {
        auto made = std::make_unique<TurnExplanation>();
        start_turn_explanation(*made);
        return made;
    }();
    CommandRecord plain{}, explained{};
    const bool answered = take_turn(state, plain_memory, edition_decide(edition), plain);
    require(explain_turn(edition, state, explained_memory, *explanation, explained) == answered);
    if (!answered) return;
    require(std::memcmp(&plain, &explained, sizeof plain) == 0);
    std::string text = "{";
    append_heroes_explanation(text, state, *explanation, [](int32_t) {
        return TreeDetail{true, false, 400};
    });
    text += '}';
    JsonValue value;
    std::string problem;
    require(read_json(text, value, problem));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t states = (size + sizeof(WorldState) - 1) / sizeof(WorldState);
    if (states == 0) states = 1;
    if (states > max_states) states = max_states;

    TurnMemory memories[edition_count][2];
    for (auto& pair : memories) pair[0] = pair[1] = fresh_turn_memory();
    bool limit_checked = false;
    for (size_t i = 0; i < states; ++i) {
        WorldState state;
        std::memset(&state, 0, sizeof state);
        const size_t at = i * sizeof state;
        if (at < size) {
            const size_t left = size - at;
            std::memcpy(&state, data + at, left < sizeof state ? left : sizeof state);
        }
        for (int32_t e = 0; e < edition_count; ++e)
            require_same_turn(static_cast<Edition>(e), state, memories[e][0], memories[e][1]);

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
