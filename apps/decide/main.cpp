// tamo_decide: replays recorded world states through one edition's tactics, applying the
// same-tick rule of the turn loop, so that a bot author can see what a change does to a
// recorded match.
//
//   tamo_decide homing|chase [FILE] [--json]
//
// Reads consecutive WorldState records from FILE, or from standard input. For each state it
// writes one byte 0x00 (not answered) or 0x01 followed by the CommandRecord; with --json, one
// JSON object per line instead.

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "apps/decide/command_json.h"
#include "link/turn.h"
#include "tactics/chase.h"
#include "tactics/homing.h"

namespace {

constexpr const char* usage = "usage: tamo_decide homing|chase [FILE] [--json]\n";

struct Options {
    DecideFn decide = nullptr;
    const char* file = nullptr;  // standard input when null
    bool json = false;
};

bool parse_options(int argc, char** argv, Options& options) {
    const char* edition = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--json") == 0) {
            options.json = true;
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
    if (std::strcmp(edition, "homing") == 0) {
        options.decide = &homing::decide;
    } else if (std::strcmp(edition, "chase") == 0) {
        options.decide = &chase::decide;
    } else {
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

// Replays every whole record of `in`; returns the exit code.
int replay(std::FILE* in, const char* in_name, const Options& options) {
    TurnMemory memory = fresh_turn_memory();
    WorldState state;
    CommandRecord command{};
    long long whole_records = 0;
    for (;;) {
        const size_t got = std::fread(&state, 1, sizeof state, in);
        if (got == sizeof state) {
            const bool answered = take_turn(state, memory, options.decide, command);
            if (options.json) {
                write_command_json(stdout, state, answered, command);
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
