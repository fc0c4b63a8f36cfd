// tamo_decide: replays recorded world states through one edition's tactics, applying the
// same-tick rule of the turn loop, so that a bot author can see what a change does to a
// recorded match.
//
//   tamo_decide homing|chase [FILE] [--json] [--explain] [--tree TICK:HERO]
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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "apps/decide/command_json.h"
#include "explain/explain_json.h"

namespace {

constexpr const char* usage =
    "usage: tamo_decide homing|chase [FILE] [--json] [--explain] [--tree TICK:HERO]\n";

struct Options {
    Edition edition = Edition::homing;
    const char* file = nullptr;  // standard input when null
    bool json = false;
    bool explain = false;  // implies json
    bool tree = false;     // implies explain
    int32_t tree_tick = 0;
    int32_t tree_hero = 0;
};

// TICK:HERO, HERO 0 to 2.
bool parse_tree(const char* text, Options& options) {
    const char* end = text + std::strlen(text);
    const auto tick = std::from_chars(text, end, options.tree_tick);
    if (tick.ec != std::errc() || tick.ptr == end || *tick.ptr != ':') return false;
    const auto hero = std::from_chars(tick.ptr + 1, end, options.tree_hero);
    return hero.ec == std::errc() && hero.ptr == end && options.tree_hero >= 0 &&
           options.tree_hero < hero_count;
}

bool parse_options(int argc, char** argv, Options& options) {
    const char* edition = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(arg, "--explain") == 0) {
            options.json = options.explain = true;
        } else if (std::strcmp(arg, "--tree") == 0) {
            if (i + 1 >= argc || !parse_tree(argv[++i], options)) {
                std::fprintf(stderr, "tamo_decide: --tree wants TICK:HERO, HERO 0 to 2\n%s", usage);
                return false;
            }
            options.json = options.explain = options.tree = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "tamo_decide: unknown option '%s'\n%s", arg, usage);
            return false;
        } else if (edition == nullptr) {
            edition = arg;
        } else if (options.file == nullptr) {
            options.file = arg;
        } else {
            std::fprintf(stderr, "tamo_decide: too many arguments\n%s", usage);
            return false;
        }
    }
    if (edition == nullptr) {
        std::fprintf(stderr, "tamo_decide: no edition given\n%s", usage);
        return false;
    }
    if (!parse_edition(edition, options.edition)) {
        std::fprintf(stderr, "tamo_decide: unknown edition '%s' (expected homing or chase)\n",
                     edition);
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

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) return 1;

#ifdef _WIN32
    // Records are raw bytes: no newline translation on either stream.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    std::FILE* in = stdin;
    const char* in_name = "standard input";
    if (options.file != nullptr) {
        in = std::fopen(options.file, "rb");
        if (in == nullptr) {
            std::fprintf(stderr, "tamo_decide: cannot open %s: %s\n", options.file,
                         std::strerror(errno));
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
