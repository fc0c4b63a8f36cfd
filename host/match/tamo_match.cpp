// tamo_match: plays two agent programs against each other on this machine and prints
// the summary; over several games, in pairs with the seats swapped, it also keeps every
// finished game in a results file and says how much stronger the first agent is. With
// --tally it reads results files instead of playing. Exit code 0 for every match played to
// its end, whoever won (and whatever a sequential test concluded); 1 when the host itself
// cannot run, or a tally reported a line it refused; 2 for a command line it does not
// understand; 130 when stopped by Ctrl-C (the match so far is recorded and its agents are
// ended).
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "explain/replay_explanation.h"
#include "host/match/match_runner.h"
#include "host/match/results_file.h"
#include "host/match/series_plan.h"
#include "host/match/series_stats.h"
#include "host/match/summary.h"
#include "platform/process.h"
#include "platform/seat.h"
#include "viewer/replay_html.h"

namespace fs = std::filesystem;

namespace {

// What a series keeps of its games beside the results file (a single game keeps everything):
// the replay, standard error and states of a game with a fault, and its commands when they
// differ from an edition's; also every replay and its page; or every file.
enum class Keep { faults, replays, all };

// Whether agents run in a sandbox: wherever one can be made, always (or not at all), never.
enum class SandboxChoice { automatic, on, off };

struct Options {
    MatchSettings match;
    bool json = false;
    int games = 1;
    int jobs = 1;  // games played at once
    Keep keep = Keep::faults;
    SandboxChoice sandbox = SandboxChoice::automatic;
    std::string names[seat_count];  // labels; the programs' paths when not given
    std::string results;            // empty: results.jsonl in the output folder
    bool has_sprt = false;
    SprtSettings sprt{};
    std::vector<std::string> tally;  // files to read instead of playing
};

const char* usage_text =
    "usage: tamo_match [--seed N] [--ticks N] [--turn-ms N] [--connect-ms N]\n"
    "                  [--agent0 PATH] [--agent1 PATH] [--name0 TEXT] [--name1 TEXT]\n"
    "                  [--out DIR] [--json] [--games N] [--results FILE]\n"
    "                  [--sprt ELO0,ELO1[,ALPHA,BETA]] [--pace held|poll] [--jobs N]\n"
    "                  [--keep faults|replays|all] [--edition0 E] [--edition1 E]\n"
    "                  [--sandbox auto|on|off] [--agent-limits LIMITS]\n"
    "       tamo_match --tally FILE... [--json] [--sprt ELO0,ELO1[,ALPHA,BETA]]\n"
    "Plays agent0 (seat 0) against agent1 (seat 1): by default the homing edition against\n"
    "the chase edition built next to tamo_match. Writes replay.jsonl, replay.html and each\n"
    "agent's states, commands and standard error into DIR (default: tamo-match).\n"
    "--games N plays seeds S, S+1, ... (S from --seed) twice each, agent0 in seat 0 and then\n"
    "in seat 1; an odd N plays the last seed once, agent0 in seat 0, outside the pairs. It\n"
    "appends each finished game to FILE (default DIR/results.jsonl) and prints the table and\n"
    "the Elo of agent0 over agent1 (the agent under test over its opponent). --sprt stops\n"
    "once the test of ELO0 against ELO1 (defaults 0.05 and 0.05) has its answer.\n"
    "--pace held (default) answers a state request once there is a tick the agent has not\n"
    "been sent; poll answers at once with the current tick. --jobs N plays N games at once\n"
    "(default: one per processor). A series keeps the results file and, of a game with a\n"
    "fault, its replay, standard error and states; --keep replays keeps every replay and\n"
    "page too, --keep all every file.\n"
    "--edition0/--edition1 homing|chase|none: the edition whose commands agent0/agent1 must\n"
    "send; the host recomputes each answered tick and reports every tick that differs, a\n"
    "fault of the game (its commands are kept too). By default our editions' builds next to\n"
    "tamo_match are checked and other agents are not; none turns the check off.\n"
    "--sandbox auto (default) runs each agent in a sandbox of its own wherever one can be made\n"
    "(Linux, with bubblewrap), on refuses to play without one, off runs agents as you.\n"
    "--agent-limits processes=N,memory=SIZE,files=N,file-size=SIZE (SIZE in bytes or with K,\n"
    "M or G; 0 lifts a limit) bounds each sandboxed agent; defaults processes=32,\n"
    "memory=2G, files=256, file-size=64M.\n"
    "--tally reads results files of one pair of agents and prints the same table.\n";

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

// ELO0,ELO1 or ELO0,ELO1,ALPHA,BETA: ELO0 below ELO1, error rates between 0 and 0.5.
bool parse_sprt(const std::string& text, SprtSettings& sprt) {
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t end = text.find(',', at);
        parts.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    double values[4] = {0, 0, 0.05, 0.05};
    if (parts.size() != 2 && parts.size() != 4) return false;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (!parse_number<double>(parts[k].c_str(), -2000.0, 2000.0, values[k])) return false;
    }
    if (!(values[0] < values[1])) return false;
    for (int k = 2; k < 4; ++k) {
        if (!(values[k] > 0 && values[k] < 0.5)) return false;
    }
    sprt = SprtSettings{values[0], values[1], values[2], values[3]};
    return true;
}

// A size in bytes, or with K, M or G.
bool parse_size(const std::string& text, int64_t& bytes) {
    int shift = 0;
    std::string digits = text;
    if (!digits.empty()) {
        const char unit = digits.back();
        shift = unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : 0;
        if (shift != 0) digits.pop_back();
    }
    int64_t value = 0;
    if (!parse_number<int64_t>(digits.c_str(), 0, int64_t{1} << 40, value)) return false;
    bytes = value << shift;
    return true;
}

// processes=N,memory=SIZE,files=N,file-size=SIZE, any of them, in any order.
bool parse_limits(const std::string& text, platform::AgentLimits& limits) {
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = part.find('=');
        if (equals == std::string::npos) return false;
        const std::string key = part.substr(0, equals);
        const std::string value = part.substr(equals + 1);
        bool ok = false;
        if (key == "processes") {
            ok = parse_number<int32_t>(value.c_str(), 0, 100000, limits.processes);
        } else if (key == "files") {
            ok = parse_number<int32_t>(value.c_str(), 0, 1 << 20, limits.open_files);
        } else if (key == "memory") {
            ok = parse_size(value, limits.memory_bytes);
        } else if (key == "file-size") {
            ok = parse_size(value, limits.file_bytes);
        }
        if (!ok) return false;
    }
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

// An agent program that is one of our builds beside us runs that edition.
std::optional<Edition> built_edition(const char* argv0, const std::string& agent) {
    for (int32_t e = 0; e < edition_count; ++e) {
        const Edition edition = static_cast<Edition>(e);
        std::error_code failed;
        if (fs::equivalent(agent, default_agent(argv0, edition_name(edition)), failed))
            return edition;
    }
    return std::nullopt;
}

int processor_count() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

bool parse_options(int argc, char** argv, Options& options, std::string& problem) {
    options.jobs = processor_count();
    options.match.agents[0] = default_agent(argv[0], "homing");
    options.match.agents[1] = default_agent(argv[0], "chase");
    options.match.out_dir = "tamo-match";
    bool edition_given[seat_count] = {false, false};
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
        if (name == "--tally") {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                options.tally.push_back(argv[++i]);
            if (options.tally.empty()) {
                problem = "no file after --tally";
                return false;
            }
            continue;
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
        } else if (name == "--jobs") {
            ok = parse_number<int>(value, 1, 256, options.jobs);
        } else if (name == "--pace") {
            const std::string pace = value;
            ok = pace == "held" || pace == "poll";
            options.match.pace = pace == "poll" ? Pace::poll : Pace::held;
        } else if (name == "--keep") {
            const std::string keep = value;
            ok = keep == "faults" || keep == "replays" || keep == "all";
            options.keep = keep == "all"       ? Keep::all
                           : keep == "replays" ? Keep::replays
                                               : Keep::faults;
        } else if (name == "--sandbox") {
            const std::string choice = value;
            ok = choice == "auto" || choice == "on" || choice == "off";
            options.sandbox = choice == "on"    ? SandboxChoice::on
                              : choice == "off" ? SandboxChoice::off
                                                : SandboxChoice::automatic;
        } else if (name == "--agent-limits") {
            ok = parse_limits(value, options.match.limits);
        } else if (name == "--agent0") {
            options.match.agents[0] = value;
        } else if (name == "--agent1") {
            options.match.agents[1] = value;
        } else if (name == "--edition0" || name == "--edition1") {
            const int seat = name == "--edition0" ? 0 : 1;
            edition_given[seat] = true;
            Edition edition{};
            ok = std::strcmp(value, "none") == 0 || parse_edition(value, edition);
            options.match.editions[seat] =
                std::strcmp(value, "none") == 0 ? std::nullopt : std::optional<Edition>(edition);
        } else if (name == "--name0" || name == "--name1") {
            options.names[name == "--name0" ? 0 : 1] = value;
            ok = *value != 0;
        } else if (name == "--out") {
            options.match.out_dir = value;
        } else if (name == "--results") {
            options.results = value;
            ok = *value != 0;
        } else if (name == "--sprt") {
            options.has_sprt = true;
            ok = parse_sprt(value, options.sprt);
        } else {
            problem = "unknown option " + name;
            return false;
        }
        if (!ok) {
            problem = "bad value for " + name + ": " + value;
            return false;
        }
    }
    // An edition named outright wins over the program's place.
    for (int seat = 0; seat < seat_count; ++seat) {
        if (!edition_given[seat])
            options.match.editions[seat] = built_edition(argv[0], options.match.agents[seat]);
    }
    return true;
}

// The labels of agent0 and agent1: as named, or the programs' paths; the same label twice
// (an agent against itself) is told apart.
void choose_labels(Options& options) {
    for (int k = 0; k < seat_count; ++k) {
        if (options.names[k].empty()) options.names[k] = options.match.agents[k];
    }
    if (options.names[0] == options.names[1]) options.names[1] += " (2)";
}

// Each line is written and flushed as its game ends: an interrupted run keeps every game
// it finished.
bool append_result(const std::string& path, const GameResult& game, std::string& error) {
    std::error_code failed;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, failed);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    const std::string line = result_line(game) + "\n";
    const bool written =
        std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) error = "cannot write " + path;
    return written && closed;
}

bool stdout_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

// A line rewritten in place on a terminal: carriage return, the text, blanks over the rest.
void show_progress(const std::string& line, size_t& shown) {
    std::string out(1, '\r');
    out += line;
    if (line.size() < shown) out.append(shown - line.size(), ' ');
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    shown = line.size();
}

void clear_progress(size_t& shown) {
    if (shown == 0) return;
    std::string blank(shown + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    std::fputs(blank.c_str(), stdout);
    shown = 0;
}

int tally(const Options& options) {
    std::vector<ResultsSource> sources;
    std::vector<std::string> problems;
    for (const std::string& path : options.tally) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            problems.push_back(path + ": cannot read");
            continue;
        }
        sources.push_back(ResultsSource{path, text.str()});
    }
    Tally t = tally_results(sources);
    problems.insert(problems.end(), t.problems.begin(), t.problems.end());
    for (const std::string& problem : problems)
        std::fprintf(stderr, "tamo_match: %s\n", problem.c_str());
    const SprtSettings* sprt = options.has_sprt ? &options.sprt : nullptr;
    if (options.json) {
        std::puts(series_json(t.games, sprt, {}).c_str());
    } else {
        std::fputs(series_text(t.games, sprt).c_str(), stdout);
    }
    return problems.empty() ? 0 : 1;
}

// A series in play, shared by the workers that play its games; everything but the options
// is guarded by `lock`.
struct Series {
    const Options& options;
    bool series;
    std::string results_path;
    const SprtSettings* sprt;
    bool progress;
    std::mutex lock{};
    int next = 0;          // the next game of the plan to start
    bool no_more = false;  // the test has its answer, or the host failed
    bool failed = false;
    size_t progress_shown = 0;
    std::vector<std::pair<int, MatchReport>> reports{};  // by game, in the order they ended
    std::vector<GameResult> finished{};  // games played to their end, in the order they ended
    std::vector<int> finished_game{};    // which game of the plan each one is
};

// The finished games in the order of the plan.
std::vector<GameResult> finished_in_plan_order(const Series& run) {
    std::vector<size_t> order(run.finished.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return run.finished_game[a] < run.finished_game[b]; });
    std::vector<GameResult> games;
    for (const size_t i : order) games.push_back(run.finished[i]);
    return games;
}

bool has_difference(const MatchReport& report) {
    for (const TeamReport& team : report.teams) {
        if (team.differing_count > 0) return true;
    }
    return false;
}

// A command that differs from the agent's edition is a fault of the game as much as a
// misbehaviour is.
bool has_fault(const MatchReport& report) {
    for (const TeamReport& team : report.teams) {
        if (team.outcome != Outcome::played) return true;
    }
    return has_difference(report);
}

// The page beside the replay, with the reasoning of the seats that ran our editions
// recomputed from their state streams; a page that cannot be written is reported in the
// summary, and the match still counts.
void write_page(const MatchSettings& settings, MatchReport& report) {
    std::string explanations;
    ReplaySeatReport seats[replay_seat_count];
    std::string problem;
    if (settings.editions[0] || settings.editions[1])
        explain_replay(report.replay_path, settings.editions, explanations, seats, problem);
    const std::string html = (fs::path(settings.out_dir) / "replay.html").string();
    if (write_replay_html(report.replay_path, html, report.html_error, explanations))
        report.html_path = html;
}

// A game of a series keeps what --keep asks for; the page is made only when it is kept.
void keep_files(const Options& options, bool series, const MatchSettings& settings,
                MatchReport& report) {
    const bool fault = has_fault(report);
    const bool everything = !series || options.keep == Keep::all;
    std::error_code failed;
    if (!everything && !fault && options.keep == Keep::faults) {
        fs::remove_all(settings.out_dir, failed);
        report.html_error = "not kept (--keep replays keeps it)";
        return;
    }
    if (everything || options.keep == Keep::replays) {
        write_page(settings, report);
    } else {
        report.html_error = "not kept (--keep replays keeps it)";
    }
    if (everything) return;
    // The commands that differ are what a difference is looked into with.
    const bool differs = has_difference(report);
    for (const TeamReport& team : report.teams) {
        const fs::path base = fs::path(settings.out_dir) / team.match_id;
        if (!differs) fs::remove(base.string() + ".commands", failed);
        if (fault) continue;
        fs::remove(base.string() + ".states", failed);
        fs::remove(team.stderr_path, failed);
    }
}

// One worker: plays the plan's next game until none is left, the test has its answer, the
// host failed or Ctrl-C came.
void play_games(Series& run) {
    const Options& options = run.options;
    for (;;) {
        int k = 0;
        {
            const std::lock_guard<std::mutex> hold(run.lock);
            if (run.no_more || match_stop_requested != 0 || run.next >= options.games) return;
            k = run.next++;
        }
        const SeriesGame planned = series_game(options.match, k, options.games);
        const MatchSettings& settings = run.series ? planned.settings : options.match;
        MatchReport report;
        std::string error;
        const bool played = run_match(settings, report, error);
        if (played) keep_files(options, run.series, settings, report);
        const std::lock_guard<std::mutex> hold(run.lock);
        clear_progress(run.progress_shown);
        if (!played) {
            std::fprintf(stderr, "tamo_match: cannot play the match (seed %s): %s\n",
                         std::to_string(settings.seed).c_str(), error.c_str());
            run.no_more = run.failed = true;
            return;
        }
        if (!options.json) {
            if (run.series) std::printf("== game %d of %d\n", k + 1, options.games);
            std::fputs(summary_text(report).c_str(), stdout);
            std::fflush(stdout);
        }
        // A game cut short by Ctrl-C is shown but never recorded as finished.
        if (run.series && report.ticks_played == settings.ticks) {
            const int seat = planned.agent0_seat;
            const std::string labels[seat_count] = {options.names[seat], options.names[1 - seat]};
            run.finished.push_back(game_result(report, settings, labels, seat));
            run.finished_game.push_back(k);
            if (!append_result(run.results_path, run.finished.back(), error)) {
                std::fprintf(stderr, "tamo_match: %s\n", error.c_str());
                run.no_more = run.failed = true;
                return;
            }
        }
        run.reports.emplace_back(k, std::move(report));
        if (match_stop_requested != 0) return;
        if (run.progress)
            show_progress(series_progress(run.finished, options.games, run.sprt),
                          run.progress_shown);
        // Once the test has its answer no new game starts; games under way are recorded.
        if (run.sprt != nullptr &&
            sprt_state(series_totals(run.finished).pentanomial, *run.sprt).verdict !=
                SprtVerdict::inconclusive)
            run.no_more = true;
    }
}

// Settles whether agents run sandboxed; false when they must be and cannot be.
bool choose_sandbox(Options& options) {
    options.match.sandbox = false;
    if (options.sandbox == SandboxChoice::off) return true;
    char why[256];
    if (platform::probe_sandbox(why, sizeof why) == platform::Result::ok) {
        options.match.sandbox = true;
        return true;
    }
    if (options.sandbox == SandboxChoice::on) {
        std::fprintf(stderr, "tamo_match: --sandbox on, but %s\n", why);
        return false;
    }
    std::fprintf(stderr,
                 "tamo_match: no sandbox for the agents, they run as you: %s (--sandbox off "
                 "plays so without this line)\n",
                 why);
    return true;
}

void stop_match(int) {
    match_stop_requested = 1;
}

}  // namespace

int main(int argc, char** argv) {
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
    if (!options.tally.empty()) return tally(options);
    if (!choose_sandbox(options)) return 1;
    // Whatever an agent started and left behind comes to us, and is ended as we leave.
    platform::adopt_descendants();
    std::atexit(platform::end_all_children);
    std::signal(SIGINT, stop_match);
    std::signal(SIGTERM, stop_match);
    choose_labels(options);
    const bool series = options.games > 1;
    const std::string results_path =
        options.results.empty() ? (fs::path(options.match.out_dir) / "results.jsonl").string()
                                : options.results;
    Series run{options, series, results_path, options.has_sprt ? &options.sprt : nullptr,
               series && stdout_is_terminal()};
    const int workers = options.jobs < options.games ? options.jobs : options.games;
    if (workers <= 1) {
        play_games(run);
    } else {
        // Each worker plays games until none is left and ends its agents before it ends: on
        // Linux an agent's parent-death signal follows the thread that started it.
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) threads.emplace_back(play_games, std::ref(run));
        for (std::thread& thread : threads) thread.join();
    }
    clear_progress(run.progress_shown);
    if (run.failed) return 1;
    if (run.reports.empty()) {  // stopped before the first game had started
        std::fputs("tamo_match: stopped before a game was played\n", stderr);
        return 130;
    }
    // Games end in any order when several play at once: the output follows the plan.
    const auto by_game = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(run.reports.begin(), run.reports.end(), by_game);
    std::vector<MatchReport> reports;
    for (auto& [k, report] : run.reports) reports.push_back(std::move(report));
    const std::vector<GameResult> finished = finished_in_plan_order(run);
    if (options.json) {
        std::puts(
            (series ? series_json(finished, run.sprt, reports) : summary_json(reports[0])).c_str());
    } else if (series) {
        std::fputs(series_text(finished, run.sprt).c_str(), stdout);
        std::printf("results: %s\n", results_path.c_str());
    }
    return match_stop_requested != 0 ? 130 : 0;
}
