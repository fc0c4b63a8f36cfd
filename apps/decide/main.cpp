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
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "apps/decide/command_json.h"
#include "apps/decide/options.h"
#include "explain/explain_json.h"
#include "platform/arguments.h"
#include "platform/file.h"
#include "platform/process.h"

namespace {

void write_binary(std::FILE* out, bool answered, const CommandRecord& command) {
    const unsigned char flag = answered ? 0x01 : 0x00;
    std::fwrite(&flag, 1, 1, out);
    if (answered) std::fwrite(&command, sizeof command, 1, out);
}

// One state's line of JSON: the command and, when asked, why.
void write_json(const DecideOptions& options, const WorldState& state, bool answered,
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
int replay(std::FILE* in, const char* in_name, const DecideOptions& options) {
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
    DecideOptions options;
    std::string problem;
    const Parsed parsed = read_decide_command_line(argc, argv, options, problem);
    if (parsed != Parsed::ok) return report_command_line(decide_command_line, parsed, problem);
    // Records are raw bytes: no newline translation on either stream.
    platform::use_binary_standard_streams();

    std::FILE* in = stdin;
    const char* in_name = "standard input";
    if (options.file) {
        // A regular file only: a FIFO would hold us and a device never ends.
        std::string reason;
        in = platform::open_regular_file(*options.file, reason);
        if (in == nullptr) {
            std::fprintf(stderr, "tamo_decide: cannot open %s\n", reason.c_str());
            return 1;
        }
        in_name = options.file->c_str();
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
