// tamo_match: plays two agent programs against each other on this machine and prints
// the summary. Exit code 0 for every match played to its end, whoever won; 1 when the
// host itself cannot run; 2 for a command line it does not understand; 130 when stopped
// by Ctrl-C (the match so far is recorded and its agents are ended).
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/match/match_runner.h"
#include "host/match/summary.h"
#include "platform/process.h"
#include "viewer/replay_html.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    MatchSettings match;
    bool json = false;
    int games = 1;
};

const char* usage_text =
    "usage: tamo_match [--seed N] [--ticks N] [--turn-ms N] [--connect-ms N]\n"
    "                  [--agent0 PATH] [--agent1 PATH] [--out DIR] [--json] [--games N]\n"
    "Plays agent0 (seat 0) against agent1 (seat 1): by default the homing edition against\n"
    "the chase edition built next to tamo_match. Writes replay.jsonl, replay.html and each\n"
    "agent's states, commands and standard error into DIR (default: tamo-match).\n"
    "--games N plays N matches with consecutive seeds, swapping seats every other game.\n";

template <typename T>
bool parse_number(const char* text, T low, T high, T& value) {
    T parsed{};
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, parsed);
    if (result.ec != std::errc() || result.ptr != end || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// Our agents are built beside us: bin/homing/tamo_agent and bin/chase/tamo_agent.
std::string default_agent(const char* argv0, const char* edition) {
#ifdef _WIN32
    const char* program = "tamo_agent.exe";
#else
    const char* program = "tamo_agent";
#endif
    return (fs::path(argv0).parent_path() / edition / program).string();
}

bool parse_options(int argc, char** argv, Options& options, std::string& problem) {
    options.match.agents[0] = default_agent(argv[0], "homing");
    options.match.agents[1] = default_agent(argv[0], "chase");
    options.match.out_dir = "tamo-match";
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--json") {
            options.json = true;
            continue;
        }
        if (name == "--help" || name == "-h") {
            problem = "";
            return false;
        }
        if (i + 1 >= argc) {
            problem = "missing value after " + name;
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (name == "--seed") {
            ok = parse_number<uint64_t>(value, 0, UINT64_MAX, options.match.seed);
        } else if (name == "--ticks") {
            ok = parse_number<int32_t>(value, 1, 1000000, options.match.ticks);
        } else if (name == "--turn-ms") {
            ok = parse_number<int32_t>(value, 1, 60000, options.match.turn_ms);
        } else if (name == "--connect-ms") {
            ok = parse_number<int32_t>(value, 1, 600000, options.match.connect_ms);
        } else if (name == "--games") {
            ok = parse_number<int>(value, 1, 100000, options.games);
        } else if (name == "--agent0") {
            options.match.agents[0] = value;
        } else if (name == "--agent1") {
            options.match.agents[1] = value;
        } else if (name == "--out") {
            options.match.out_dir = value;
        } else {
            problem = "unknown option " + name;
            return false;
        }
        if (!ok) {
            problem = "bad value for " + name + ": " + value;
            return false;
        }
    }
    return true;
}

// Game k of a series: seed + k, seats swapped in every other game, a folder of its own.
MatchSettings series_game(const MatchSettings& base, int k) {
    MatchSettings game = base;
    game.seed = base.seed + static_cast<uint64_t>(k);
    if (k % 2 == 1) std::swap(game.agents[0], game.agents[1]);
    game.out_dir = (fs::path(base.out_dir) / ("game-" + std::to_string(k + 1))).string();
    return game;
}

void stop_match(int) {
    match_stop_requested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever an agent started and left behind comes to us, and is ended as we leave.
    platform::adopt_descendants();
    std::atexit(platform::end_all_children);
    std::signal(SIGINT, stop_match);
    std::signal(SIGTERM, stop_match);
    Options options;
    std::string problem;
    if (!parse_options(argc, argv, options, problem)) {
        if (problem.empty()) {
            std::fputs(usage_text, stdout);
            return 0;
        }
        std::fprintf(stderr, "tamo_match: %s\n%s", problem.c_str(), usage_text);
        return 2;
    }
    std::vector<MatchReport> games;
    for (int k = 0; k < options.games && match_stop_requested == 0; ++k) {
        const MatchSettings settings =
            options.games == 1 ? options.match : series_game(options.match, k);
        MatchReport report;
        std::string error;
        if (!run_match(settings, report, error)) {
            std::fprintf(stderr, "tamo_match: cannot play the match (seed %s): %s\n",
                         std::to_string(settings.seed).c_str(), error.c_str());
            return 1;
        }
        // The page sits beside the replay it shows; a page that cannot be written is reported
        // in the summary, and the match still counts.
        const std::string html = (fs::path(settings.out_dir) / "replay.html").string();
        if (write_replay_html(report.replay_path, html, report.html_error)) report.html_path = html;
        if (!options.json) {
            if (options.games > 1) std::printf("== game %d of %d\n", k + 1, options.games);
            std::fputs(summary_text(report).c_str(), stdout);
            std::fflush(stdout);
        }
        games.push_back(std::move(report));
        if (match_stop_requested != 0) break;
    }
    if (games.empty()) {  // stopped before the first game had started
        std::fputs("tamo_match: stopped before a game was played\n", stderr);
        return 130;
    }
    if (options.json) {
        std::puts((options.games == 1 ? summary_json(games[0]) : series_json(games)).c_str());
    } else if (options.games > 1) {
        std::fputs(series_text(games).c_str(), stdout);
    }
    return match_stop_requested != 0 ? 130 : 0;
}
