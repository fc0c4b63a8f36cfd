// tamo_decide: replays recorded world states through one edition's tactics, applying the
// same-tick rule of the turn loop, so that a bot author can see what a change does to a
// recorded match; or, with --agent, through any agent program, served as tamo_match serves it.
//
// Reads consecutive WorldState records from FILE, or from standard input. For each state it
// writes one byte 0x00 (not answered) or 0x01 followed by the CommandRecord; with --json, one
// JSON object per line instead. --explain adds to each answered state's object why each hero
// got its command (tactic step, deadlock hold, route search); --tree adds the whole search
// tree of one hero at one tick.

#include <cstdio>
#include <memory>
#include <string>

#include "apps/decide/agent_replay.h"
#include "apps/decide/answers.h"
#include "apps/decide/options.h"
#include "apps/decide/state_stream.h"
#include "explain/explain_json.h"
#include "platform/arguments.h"
#include "platform/file.h"
#include "platform/process.h"

namespace {

// Replays every whole record of the stream; returns the exit code.
int replay(StateStream& stream, const DecideOptions& options) {
    TurnMemory memory = fresh_turn_memory();
    WorldState state;
    CommandRecord command{};
    std::unique_ptr<TurnExplanation> explanation;
    if (options.explain) {
        explanation = std::make_unique<TurnExplanation>();
        start_turn_explanation(*explanation);
    }
    bool tree_written = false;
    StreamRead read = StreamRead::record;
    while ((read = read_state(stream, state)) == StreamRead::record) {
        const bool answered =
            explanation ? explain_turn(options.edition, state, memory, *explanation, command)
                        : take_turn(state, memory, edition_decide(options.edition), command);
        if (options.json) {
            write_json(options, state, answered, command, explanation.get(), tree_written);
        } else {
            write_binary(stdout, answered, command);
        }
    }
    if (read == StreamRead::broken) return 1;
    if (options.tree && !tree_written) {
        std::fprintf(stderr, "tamo_decide: %s: no answered state has tick %d\n", stream.name,
                     options.tree_tick);
        return 1;
    }
    return 0;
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

    StateStream stream{in, in_name, 0};
    int code = options.agent ? serve_agent(stream, options) : replay(stream, options);
    if (in != stdin) std::fclose(in);
    // Output that did not arrive is a failure too, not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tamo_decide: cannot write to standard output\n");
        code = 1;
    }
    return code;
}
