// tamo_match: plays two agent programs against each other on this machine and prints the
// summary; over several games, in pairs with the seats swapped, it also keeps every finished
// game in a results file and says how much stronger the first agent is. With --tally it
// reads results files instead of playing. Exit code 0 for every match played to its end,
// whoever won (and whatever a sequential test concluded); 1 when the host itself cannot run,
// or a tally reported a line it refused; 2 for a command line it does not understand; 130
// when stopped: by a first Ctrl-C once the games under way have finished, by a second one or
// by SIGTERM at once (the match so far is recorded and its agents are ended).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/match/options.h"
#include "host/match/match_runner.h"
#include "host/run/play_event.h"
#include "host/run/position_book.h"
#include "host/run/tally_command.h"
#include "platform/arguments.h"
#include "platform/process.h"
#include "text/terminal_text.h"

namespace {

// The first Ctrl-C lets the games under way finish; a second one, or SIGTERM (a scheduler's
// requeue sends it to every process of a job), ends them at once.
void stop_run(int signal) {
    if (signal == SIGINT && run_finish_requested == 0) {
        run_finish_requested = 1;
        std::signal(SIGINT, stop_run);  // Windows resets a handler once it has run
        return;
    }
    match_stop_requested = 1;
}

}  // namespace

int utf8_main(int argc, char** argv) {
    platform::use_utf8_console();
    RunRequest request = default_run_request();
    std::string problem;
    const Parsed parsed = read_match_command_line(argc, argv, request, problem);
    if (parsed != Parsed::ok) return report_command_line(match_command_line, parsed, problem);
    const SprtSettings* sprt = request.run.has_sprt ? &request.run.sprt : nullptr;
    if (!request.tally.empty()) return tally_command(request.tally, request.run.json, sprt);
    if (!request.save_positions.empty())
        return save_positions_command(request.save_positions,
                                      request.every > 0 ? request.every : 100);
    // Our editions are found from where this program lies, not from the name it was started
    // by: from PATH, argv[0] has no folder.
    std::string program = platform::own_program_file();
    if (program.empty()) program = argv[0];
    if (!complete_run(request, editions_folder(program), problem))
        return report_command_line(match_command_line, Parsed::bad, problem);
    // A position that cannot be rebuilt is a bad argument too, said without the usage.
    if (!load_run_positions(request, problem)) {
        std::fprintf(stderr, "tamo_match: %s\n", terminal_text(problem).c_str());
        return 2;
    }
    if (!choose_sandbox(request)) return 1;
    hash_programs(request.run);
    // Whatever an agent started and left behind comes to us, and is ended as we leave.
    platform::adopt_descendants();
    std::atexit(platform::end_all_children);
    std::signal(SIGINT, stop_run);
    std::signal(SIGTERM, stop_run);
    return play_event(request.run);
}
