// tamo_match: plays two agent programs against each other on this machine and prints the
// summary; over several games, in pairs with the seats swapped, it also keeps every finished
// game in a results file and says how much stronger the first agent is. With --tally it
// reads results files instead of playing. Exit code 0 for every match played to its end,
// whoever won (and whatever a sequential test concluded); 1 when the host itself cannot run,
// or a tally reported a line it refused; 2 for a command line it does not understand; 130
// when stopped by Ctrl-C or SIGTERM (the match so far is recorded and its agents are ended).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/match/options.h"
#include "host/match/match_runner.h"
#include "host/run/play_event.h"
#include "host/run/position_book.h"
#include "host/run/tally_command.h"
#include "platform/process.h"
#include "text/terminal_text.h"

namespace {

void stop_match(int) {
    match_stop_requested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    RunRequest request = default_run_request();
    std::string problem;
    const Parsed parsed = parse_match_command_line(argc, argv, request, problem);
    if (parsed != Parsed::ok) return report_command_line(match_command_line, parsed, problem);
    const SprtSettings* sprt = request.run.has_sprt ? &request.run.sprt : nullptr;
    if (!request.tally.empty()) return tally_command(request.tally, request.run.json, sprt);
    if (!request.save_positions.empty())
        return save_positions_command(request.save_positions,
                                      request.every > 0 ? request.every : 100);
    const std::string programs_dir = std::filesystem::path(argv[0]).parent_path().string();
    if (!complete_run(request, programs_dir, problem))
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
    std::signal(SIGINT, stop_match);
    std::signal(SIGTERM, stop_match);
    return play_event(request.run);
}
