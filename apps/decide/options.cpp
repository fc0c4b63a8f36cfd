/*
 * Holds tamo_decide's option table, whose take functions reach a DecideOptions through the
 * parser's void pointer, and checks the operands once every option has been taken. Whether --agent
 * was given decides what the operands may be: with it, at most a file; without it, an edition and
 * an optional file, and no seat option.
 */
#include "apps/decide/options.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <vector>

#include "apps/seat_options/seat_options.h"
#include "link/protocol.h"

namespace {

DecideOptions& as_options(void* settings) {
    return *static_cast<DecideOptions*>(settings);
}

// TICK:HERO, HERO 0 to 2.
bool parse_tree(const char* text, DecideOptions& options) {
    const char* end = text + std::strlen(text);
    const auto tick = std::from_chars(text, end, options.tree_tick);
    // A bare number with no ":HERO" leaves tick.ptr at end and is refused. "120:2" gives tick 120
    // and hero 2; the hero must end the text and lie below hero_count.
    if (tick.ec != std::errc() || tick.ptr == end || *tick.ptr != ':') return false;
    const auto hero = std::from_chars(tick.ptr + 1, end, options.tree_hero);
    if (hero.ec != std::errc() || hero.ptr != end || options.tree_hero < 0 ||
        options.tree_hero >= hero_count)
        return false;
    // Setting all three here is how --tree implies --explain and --json, in whatever order the
    // options come.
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
    {"--agent", "PATH",
     "serve the states to the agent program PATH instead, one after each of its requests, as\n"
     "tamo_match serves a seat, and write the commands it answers",
     [](void* o, const char* v) { return *(as_options(o).agent = v)->c_str() != 0; }},
    {"--sandbox", "auto|on|off", sandbox_help,
     [](void* o, const char* v) {
         // Each seat option marks seat_options_given, so the command line can refuse them when no
         // --agent came.
         as_options(o).seat_options_given = true;
         return parse_sandbox_choice(v, as_options(o).sandbox);
     }},
    {"--agent-limits", "LIMITS", agent_limits_help,
     [](void* o, const char* v) {
         as_options(o).seat_options_given = true;
         return parse_agent_limits(v, as_options(o).limits);
     }},
    {"--turn-ms", "N", turn_ms_help,
     [](void* o, const char* v) {
         as_options(o).seat_options_given = true;
         return parse_turn_ms(v, as_options(o).turn_ms);
     }},
    {"--connect-ms", "N", connect_ms_help,
     [](void* o, const char* v) {
         as_options(o).seat_options_given = true;
         return parse_connect_ms(v, as_options(o).connect_ms);
     }},
};

// With --agent: the file alone. The reasons are our editions' own, recomputed: an agent
// program has none to give.
Parsed read_agent_operands(const std::vector<std::string>& operands, DecideOptions& options,
                           std::string& problem) {
    // explain is set by both --explain and --tree, so this one check refuses either.
    if (options.explain) {
        problem = "--explain and --tree recompute our editions' reasons, not an --agent's";
        return Parsed::bad;
    }
    Edition edition{};
    // A first operand that reads as an edition means both modes were asked for.
    if (!operands.empty() && parse_edition(operands[0].c_str(), edition)) {
        problem = "give an edition or --agent PATH, not both";
        return Parsed::bad;
    }
    if (operands.size() > 1) {
        problem = "too many arguments";
        return Parsed::bad;
    }
    // The single operand left is the file to read.
    if (operands.size() == 1) options.file = operands[0];
    return Parsed::ok;
}

}  // namespace

// The option count is taken from the table's size, so the usage and the parser always see the same
// options.
const CommandLine decide_command_line{
    "tamo_decide", "[homing|chase] [FILE]",
    "Replays recorded world states (a <id>.states file, or standard input) through one\n"
    "edition's turn rule, or with --agent through any agent program, and writes, per state, a\n"
    "byte 0x00 (not answered: the same tick) or 0x01 and the 128-byte command.",
    options_table, static_cast<int>(std::size(options_table))};

Parsed read_decide_command_line(int argc, char** argv, DecideOptions& options,
                                std::string& problem) {
    std::vector<std::string> operands;
    const Parsed parsed =
        parse_command_line(decide_command_line, argc, argv, &options, operands, problem);
    if (parsed != Parsed::ok) return parsed;
    // --agent changes what the operands mean, so it is settled before an edition is required.
    if (options.agent) return read_agent_operands(operands, options, problem);
    if (options.seat_options_given) {
        problem = "--sandbox, --agent-limits, --turn-ms and --connect-ms serve an --agent";
        return Parsed::bad;
    }
    if (operands.empty()) {
        problem = "no edition given";
        return Parsed::bad;
    }
    // Without --agent, two operands at most: "chase rec.states" names the edition and the file.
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
