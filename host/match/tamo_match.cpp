// tamo_match: plays two agent programs against each other on this machine and prints
// the summary; over several games, in pairs with the seats swapped, it also keeps every
// finished game in a results file and says how much stronger the first agent is. With
// --tally it reads results files instead of playing. Exit code 0 for every match played to
// its end, whoever won (and whatever a sequential test concluded); 1 when the host itself
// cannot run, or a tally reported a line it refused; 2 for a command line it does not
// understand; 130 when stopped by Ctrl-C (the match so far is recorded and its agents are
// ended).
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host/match/match_runner.h"
#include "host/match/results_file.h"
#include "host/match/series_plan.h"
#include "host/match/series_stats.h"
#include "host/match/summary.h"
#include "platform/process.h"
#include "viewer/replay_html.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    MatchSettings match;
    bool json = false;
    int games = 1;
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
    "                  [--sprt ELO0,ELO1[,ALPHA,BETA]]\n"
    "       tamo_match --tally FILE... [--json] [--sprt ELO0,ELO1[,ALPHA,BETA]]\n"
    "Plays agent0 (seat 0) against agent1 (seat 1): by default the homing edition against\n"
    "the chase edition built next to tamo_match. Writes replay.jsonl, replay.html and each\n"
    "agent's states, commands and standard error into DIR (default: tamo-match).\n"
    "--games N plays seeds S, S+1, ... (S from --seed) twice each, agent0 in seat 0 and then\n"
    "in seat 1; an odd N plays the last seed once, agent0 in seat 0, outside the pairs. It\n"
    "appends each finished game to FILE (default DIR/results.jsonl) and prints the table and\n"
    "the Elo of agent0 over agent1 (the agent under test over its opponent). --sprt stops\n"
    "once the test of ELO0 against ELO1 (defaults 0.05 and 0.05) has its answer.\n"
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
        } else if (name == "--agent0") {
            options.match.agents[0] = value;
        } else if (name == "--agent1") {
            options.match.agents[1] = value;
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
    const SprtSettings* sprt = options.has_sprt ? &options.sprt : nullptr;
    const bool progress = series && stdout_is_terminal();
    size_t progress_shown = 0;
    std::vector<MatchReport> reports;
    std::vector<GameResult> finished;
    for (int k = 0; k < options.games && match_stop_requested == 0; ++k) {
        const SeriesGame planned = series_game(options.match, k, options.games);
        const MatchSettings& settings = series ? planned.settings : options.match;
        MatchReport report;
        std::string error;
        if (!run_match(settings, report, error)) {
            clear_progress(progress_shown);
            std::fprintf(stderr, "tamo_match: cannot play the match (seed %s): %s\n",
                         std::to_string(settings.seed).c_str(), error.c_str());
            return 1;
        }
        // The page sits beside the replay it shows; a page that cannot be written is reported
        // in the summary, and the match still counts.
        const std::string html = (fs::path(settings.out_dir) / "replay.html").string();
        if (write_replay_html(report.replay_path, html, report.html_error)) report.html_path = html;
        clear_progress(progress_shown);
        if (!options.json) {
            if (series) std::printf("== game %d of %d\n", k + 1, options.games);
            std::fputs(summary_text(report).c_str(), stdout);
            std::fflush(stdout);
        }
        // A game cut short by Ctrl-C is shown but never recorded as finished.
        if (series && report.ticks_played == settings.ticks) {
            const int seat = planned.agent0_seat;
            const std::string labels[seat_count] = {options.names[seat], options.names[1 - seat]};
            finished.push_back(game_result(report, settings, labels, seat));
            if (!append_result(results_path, finished.back(), error)) {
                std::fprintf(stderr, "tamo_match: %s\n", error.c_str());
                return 1;
            }
        }
        reports.push_back(std::move(report));
        if (match_stop_requested != 0) break;
        if (progress) show_progress(series_progress(finished, options.games, sprt), progress_shown);
        // Once the test has its answer no new game starts; it only moves when a pair ends.
        if (sprt != nullptr && k % 2 == 1 &&
            sprt_state(series_totals(finished).pentanomial, *sprt).verdict !=
                SprtVerdict::inconclusive)
            break;
    }
    clear_progress(progress_shown);
    if (reports.empty()) {  // stopped before the first game had started
        std::fputs("tamo_match: stopped before a game was played\n", stderr);
        return 130;
    }
    if (options.json) {
        std::puts(
            (series ? series_json(finished, sprt, reports) : summary_json(reports[0])).c_str());
    } else if (series) {
        std::fputs(series_text(finished, sprt).c_str(), stdout);
        std::printf("results: %s\n", results_path.c_str());
    }
    return match_stop_requested != 0 ? 130 : 0;
}
