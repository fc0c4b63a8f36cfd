// Any bytes on an agent's standard error, read as the match host reads them for drawings. The
// input's first byte gives the size of the pieces the stream arrives in (its value + 1); the
// rest is the stream. Read in those pieces and in one piece, it must give the same drawings
// and counts, keep nothing past its limits or any line longer than a drawing may be, and write
// a line that reads back as JSON. Any difference traps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/match/agent_drawings.h"
#include "json/json_reader.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

// Every other tick of a 1000-tick match was sent.
ThinkClock half_sent() {
    ThinkClock clock = start_think_clock(1000, 50);
    for (int32_t tick = 0; tick < 1000; tick += 2) note_state_sent(clock, tick, 0);
    return clock;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t piece = static_cast<size_t>(data[0]) + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    static const ThinkClock clock = half_sent();

    AgentDrawings pieces = start_agent_drawings();
    for (size_t at = 0; at < stream.size(); at += piece)
        read_agent_errors(pieces, stream.substr(at, piece), clock);
    finish_agent_drawings(pieces, clock);
    AgentDrawings whole = start_agent_drawings();
    read_agent_errors(whole, stream, clock);
    finish_agent_drawings(whole, clock);

    const std::string line = drawings_line(1, pieces);
    require(line == drawings_line(1, whole));
    const DrawingCounts& c = pieces.counts;
    require(c.kept == static_cast<int64_t>(pieces.kept.size()));
    require(c.kept <= drawings_per_game && pieces.bytes <= drawing_bytes_per_game);
    for (const Drawing& d : pieces.kept) {
        require(was_sent(clock, d.tick));
        require(d.text_bytes <= drawing_text_bytes);
    }
    if (!line.empty()) {
        JsonValue value;
        std::string problem;
        require(read_json(line, value, problem));
    }
    return 0;
}
