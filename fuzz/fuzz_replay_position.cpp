// Any text as a replay rebuilt into positions, as `tamo_match --from` reads one. The rebuild
// must refuse with a reason or finish; what it finishes with is the same on a second pass, and
// every position it takes writes as a header's "from" that reads back to the same world.
// Any difference traps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "host/match/position_json.h"
#include "host/match/replay_position.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

constexpr int32_t ticks[] = {0, 2, 5, 40};

// The rebuild of `text` fed line by line; false with the problem when it is refused.
bool rebuild_text(std::string_view text, ReplayRebuild& rebuild, std::string& problem) {
    begin_rebuild(rebuild, ticks);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return false;  // a file cut short
        if (!rebuild_line(rebuild, text.substr(at, end - at), problem)) return false;
        at = end + 1;
    }
    return finish_rebuild(rebuild, problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReplayRebuild rebuild;
    std::string problem;
    if (!rebuild_text(text, rebuild, problem)) return 0;
    ReplayRebuild again;
    require(rebuild_text(text, again, problem));
    require(again.hash == rebuild.hash && again.taken.size() == rebuild.taken.size());
    for (const ReplayPosition& position : rebuild.taken) {
        require(position.tick >= rebuild.first_tick && position.tick < rebuild.world.tick);
        require(position.replay_hash == rebuild.hash);
        std::string from;
        append_position_json(from, position);
        JsonValue value;
        require(read_json(from, value, problem));
        World world = position.world;
        BehaviourCounts behaviour[seat_count] = {};
        require(read_position_json(value, world, behaviour, problem));
        ReplayPosition read = position;
        read.world = world;
        std::copy(std::begin(behaviour), std::end(behaviour), read.behaviour);
        std::string written_again;
        append_position_json(written_again, read);
        require(written_again == from);
    }
    return 0;
}
