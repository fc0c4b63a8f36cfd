#include "apps/decide/options.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <vector>

#include "link/protocol.h"

namespace {

DecideOptions& as_options(void* settings) {
    return *static_cast<DecideOptions*>(settings);
}

// TICK:HERO, HERO 0 to 2.
bool parse_tree(const char* text, DecideOptions& options) {
    const char* end = text + std::strlen(text);
    const auto tick = std::from_chars(text, end, options.tree_tick);
    if (tick.ec != std::errc() || tick.ptr == end || *tick.ptr != ':') return false;
    const auto hero = std::from_chars(tick.ptr + 1, end, options.tree_hero);
    if (hero.ec != std::errc() || hero.ptr != end || options.tree_hero < 0 ||
        options.tree_hero >= hero_count)
        return false;
    options.json = options.explain = options.tree = true;
    return true;
}

const CommandOption options_table[] = {
    {"--json", nullptr, "one JSON object per state instead of the binary answers",
     [](void* o, const char*) { return as_options(o).json = true; }},
    {"--explain", nullptr,
     "with each answered state, why each hero got its command: the tactic's step, the\n"
     "deadlock breaker's hold and the route search (implies --json)",
     [](void* o, const char*) { return as_options(o).json = as_options(o).explain = true; }},
    {"--tree", "TICK:HERO",
     "also the whole route search tree of HERO (0 to 2) at TICK (implies --explain)",
     [](void* o, const char* v) { return parse_tree(v, as_options(o)); }},
};

}  // namespace

const CommandLine decide_command_line{
    "tamo_decide", "homing|chase [FILE]",
    "Replays recorded world states (a <id>.states file, or standard input) through one\n"
    "edition's turn rule and writes, per state, a byte 0x00 (not answered: the same tick) or\n"
    "0x01 and the 128-byte command.",
    options_table, static_cast<int>(std::size(options_table))};

Parsed read_decide_command_line(int argc, char** argv, DecideOptions& options,
                                std::string& problem) {
    std::vector<std::string> operands;
    const Parsed parsed =
        parse_command_line(decide_command_line, argc, argv, &options, operands, problem);
    if (parsed != Parsed::ok) return parsed;
    if (operands.empty()) {
        problem = "no edition given";
        return Parsed::bad;
    }
    if (operands.size() > 2) {
        problem = "too many arguments";
        return Parsed::bad;
    }
    if (!parse_edition(operands[0].c_str(), options.edition)) {
        problem = "unknown edition '" + operands[0] + "' (expected homing or chase)";
        return Parsed::bad;
    }
    if (operands.size() == 2) options.file = operands[1];
    return Parsed::ok;
}
