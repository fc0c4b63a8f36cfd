// tamo_decide: replays recorded world states through one edition's tactics, applying the
// same-tick rule of the turn loop, so that a bot author can see what a change does to a
// recorded match.
//
// Reads consecutive WorldState records from FILE, or from standard input. For each state it
// writes one byte 0x00 (not answered) or 0x01 followed by the CommandRecord; with --json, one
// JSON object per line instead. --explain adds to each answered state's object why each hero
// got its command (tactic step, deadlock hold, route search); --tree adds the whole search
// tree of one hero at one tick.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/command_line/command_line.h"
#include "apps/decide/command_json.h"
#include "explain/explain_json.h"
#include "platform/arguments.h"
#include "platform/file.h"
#include "platform/process.h"

namespace {

struct Options {
    Edition edition = Edition::homing;
    const char* file = nullptr;  // standard input when null
    bool json = false;
    bool explain = false;  // implies json
    bool tree = false;     // implies explain
    int32_t tree_tick = 0;
    int32_t tree_hero = 0;
};

Options& as_options(void* settings) {
    return *static_cast<Options*>(settings);
}

// TICK:HERO, HERO 0 to 2.
bool parse_tree(const char* text, Options& options) {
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

const CommandLine command_line{
    "tamo_decide", "homing|chase [FILE]",
    "Replays recorded world states (a <id>.states file, or standard input) through one\n"
    "edition's turn rule and writes, per state, a byte 0x00 (not answered: the same tick) or\n"
    "0x01 and the 128-byte command.",
    options_table, static_cast<int>(std::size(options_table))};

// The edition and the file among the operands; false with the problem.
bool take_operands(const std::vector<std::string>& operands, Options& options,
                   std::string& problem) {
    if (operands.empty()) {
        problem = "no edition given";
        return false;
    }
    if (operands.size() > 2) {
        problem = "too many arguments";
        return false;
    }
    if (!parse_edition(operands[0].c_str(), options.edition)) {
        problem = "unknown edition '" + operands[0] + "' (expected homing or chase)";
        return false;
    }
    return true;
}

void write_binary(std::FILE* out, bool answered, const CommandRecord& command) {
    const unsigned char flag = answered ? 0x01 : 0x00;
    std::fwrite(&flag, 1, 1, out);
    if (answered) std::fwrite(&command, sizeof command, 1, out);
}

// One state's line of JSON: the command and, when asked, why.
void write_json(const Options& options, const WorldState& state, bool answered,
                const CommandRecord& command, const TurnExplanation* explanation,
                bool& tree_written) {
    std::string line;
    append_command_json(line, state, answered, command);
    if (answered && explanation) {
        const bool tree_here = options.tree && !tree_written && state.tick == options.tree_tick;
        tree_written = tree_written || tree_here;
        line += ',';
        append_heroes_explanation(line, state, *explanation, [&](int32_t hero) {
            const bool whole = tree_here && hero == options.tree_hero;
            return TreeDetail{whole, true, node_capacity};
        });
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Replays every whole record of `in`; returns the exit code.
int replay(std::FILE* in, const char* in_name, const Options& options) {
    TurnMemory memory = fresh_turn_memory();
    WorldState state;
    CommandRecord command{};
    std::unique_ptr<TurnExplanation> explanation;
    if (options.explain) {
        explanation = std::make_unique<TurnExplanation>();
        start_turn_explanation(*explanation);
    }
    bool tree_written = false;
    long long whole_records = 0;
    for (;;) {
        const size_t got = std::fread(&state, 1, sizeof state, in);
        if (got == sizeof state) {
            const bool answered =
                explanation ? explain_turn(options.edition, state, memory, *explanation, command)
                            : take_turn(state, memory, edition_decide(options.edition), command);
            if (options.json) {
                write_json(options, state, answered, command, explanation.get(), tree_written);
            } else {
                write_binary(stdout, answered, command);
            }
            ++whole_records;
            continue;
        }
        if (std::ferror(in)) {
            std::fprintf(stderr, "tamo_decide: %s: read error after %lld records: %s\n", in_name,
                         whole_records, std::strerror(errno));
            return 1;
        }
        if (got != 0) {
            std::fprintf(
                stderr,
                "tamo_decide: %s: trailing partial record of %zu bytes after %lld whole records "
                "(a record is %zu bytes)\n",
                in_name, got, whole_records, sizeof state);
            return 1;
        }
        if (options.tree && !tree_written) {
            std::fprintf(stderr, "tamo_decide: %s: no answered state has tick %d\n", in_name,
                         options.tree_tick);
            return 1;
        }
        return 0;
    }
}

}  // namespace

int utf8_main(int argc, char** argv) {
    platform::use_utf8_console();
    Options options;
    std::vector<std::string> operands;
    std::string problem;
    Parsed parsed = parse_command_line(command_line, argc, argv, &options, operands, problem);
    if (parsed == Parsed::ok && !take_operands(operands, options, problem)) parsed = Parsed::bad;
    if (parsed != Parsed::ok) return report_command_line(command_line, parsed, problem);
    if (operands.size() == 2) options.file = operands[1].c_str();
    // Records are raw bytes: no newline translation on either stream.
    platform::use_binary_standard_streams();

    std::FILE* in = stdin;
    const char* in_name = "standard input";
    if (options.file != nullptr) {
        // A regular file only: a FIFO would hold us and a device never ends.
        std::string reason;
        in = platform::open_regular_file(options.file, reason);
        if (in == nullptr) {
            std::fprintf(stderr, "tamo_decide: cannot open %s\n", reason.c_str());
            return 1;
        }
        in_name = options.file;
    }

    int code = replay(in, in_name, options);
    if (in != stdin) std::fclose(in);
    // Output that did not arrive is a failure too, not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tamo_decide: cannot write to standard output\n");
        code = 1;
    }
    return code;
}
