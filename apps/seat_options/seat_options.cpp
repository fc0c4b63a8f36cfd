/*
 * Parsers and help text shared by the programs that serve a seat, so that --sandbox,
 * --agent-limits, --turn-ms and --connect-ms accept the same values everywhere. parse_agent_limits
 * splits a comma list of key=value pairs and passes the memory and file sizes through parse_size.
 */
#include "apps/seat_options/seat_options.h"

#include <algorithm>

#include "apps/command_line/command_line.h"

const char* const sandbox_help =
    "auto (default): each agent in a sandbox of its own wherever one can be made (Linux, with\n"
    "bubblewrap); on: refuse to play without one; off: agents run as you";
const char* const agent_limits_help =
    "processes=N,memory=SIZE,files=N,file-size=SIZE for each sandboxed agent (SIZE in bytes\n"
    "or with K, M or G; 0 lifts a limit); defaults processes=32, memory=2G, files=256,\n"
    "file-size=64M";
const char* const turn_ms_help = "each tick's deadline in milliseconds (default 50)";
const char* const connect_ms_help =
    "time for an agent to start, connect and register (default 10000)";

namespace {

// A size in bytes, or with K, M or G.
bool parse_size(const std::string& text, int64_t& bytes) {
    int shift = 0;
    std::string digits = text;
    if (!digits.empty()) {
        const char unit = digits.back();
        // K, M and G shift by 10, 20 and 30 bits: "2G" becomes 2 << 30 = 2147483648 bytes.
        shift = unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : 0;
        // Only an uppercase unit is stripped; any other last character is left for parse_number to
        // judge.
        if (shift != 0) digits.pop_back();
    }
    int64_t value = 0;
    if (!parse_number<int64_t>(digits.c_str(), 0, int64_t{1} << 40, value)) return false;
    bytes = value << shift;
    return true;
}

}  // namespace

bool parse_sandbox_choice(const char* text, SandboxChoice& choice) {
    int index = 0;
    if (!parse_choice(text, {"auto", "on", "off"}, index)) return false;
    // The cast relies on SandboxChoice listing auto, on and off in that order.
    choice = static_cast<SandboxChoice>(index);
    return true;
}

bool parse_agent_limits(const std::string& text, platform::AgentLimits& limits) {
    // at <= size lets the last part, after the final comma, be read; an empty text or a trailing
    // comma gives an empty part, which fails for lack of '='.
    for (size_t at = 0; at <= text.size();) {
        // The comma search is clamped to the text's end, so the last part runs to the end.
        const size_t end = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = part.find('=');
        if (equals == std::string::npos) return false;
        const std::string key = part.substr(0, equals);
        const std::string value = part.substr(equals + 1);
        bool ok = false;
        if (key == "processes") {
            ok = parse_number<int32_t>(value.c_str(), 0, 100000, limits.processes);
        } else if (key == "files") {
            ok = parse_number<int32_t>(value.c_str(), 0, 1 << 20, limits.open_files);
        } else if (key == "memory") {
            ok = parse_size(value, limits.memory_bytes);
        } else if (key == "file-size") {
            ok = parse_size(value, limits.file_bytes);
        }
        // An unknown key leaves ok false and refuses the whole text; a key given twice keeps its
        // later value, and a key not given keeps what limits held.
        if (!ok) return false;
    }
    return true;
}

bool parse_turn_ms(const char* text, int32_t& turn_ms) {
    return parse_number<int32_t>(text, 1, 60000, turn_ms);
}

bool parse_connect_ms(const char* text, int32_t& connect_ms) {
    return parse_number<int32_t>(text, 1, 600000, connect_ms);
}
