// tamo_match: plays two agent programs against each other on this machine and prints the
// summary; over several games, in pairs with the seats swapped, it also keeps every finished
// game in a results file and says how much stronger the first agent is. With --tally it
// reads results files instead of playing. Exit code 0 for every match played to its end,
// whoever won (and whatever a sequential test concluded); 1 when the host itself cannot run,
// or a tally reported a line it refused; 2 for a command line it does not understand; 130
// when stopped by Ctrl-C or SIGTERM (the match so far is recorded and its agents are ended).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/command_line/command_line.h"
#include "host/match/match_runner.h"
#include "host/match/results_line.h"
#include "host/match/sha256.h"
#include "host/series/play_series.h"
#include "host/series/tally_files.h"
#include "platform/arguments.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/seat.h"
#include "text/terminal_text.h"

namespace fs = std::filesystem;

namespace {

// Whether agents run in a sandbox: wherever one can be made, always (or not at all), never.
enum class SandboxChoice { automatic, on, off };

struct Options {
    SeriesSettings run;
    SandboxChoice sandbox = SandboxChoice::automatic;
    std::string names[seat_count];  // --name0, --name1
    bool edition_given[seat_count] = {false, false};
    bool tournament = false;
    std::vector<std::string> agents;    // a tournament's LABEL=PATH
    std::vector<std::string> editions;  // a tournament's LABEL=EDITION
    std::vector<std::string> tally;     // files to read instead of playing
};

Options& as_options(void* settings) {
    return *static_cast<Options*>(settings);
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

bool take_edition(Options& options, int seat, const char* value) {
    options.edition_given[seat] = true;
    if (std::string(value) == "none") {
        options.run.match.editions[seat] = std::nullopt;
        return true;
    }
    Edition edition{};
    if (!parse_edition(value, edition)) return false;
    options.run.match.editions[seat] = edition;
    return true;
}

const CommandOption options_table[] = {
    {"--seed", "N", "the first game's seed (default 1)",
     [](void* o, const char* v) {
         return parse_number<uint64_t>(v, 0, UINT64_MAX, as_options(o).run.match.seed);
     }},
    {"--ticks", "N", "ticks in a game (default 1200)",
     [](void* o, const char* v) {
         return parse_number<int32_t>(v, 1, 1000000, as_options(o).run.match.ticks);
     }},
    {"--turn-ms", "N", "each tick's deadline in milliseconds (default 50)",
     [](void* o, const char* v) {
         return parse_number<int32_t>(v, 1, 60000, as_options(o).run.match.turn_ms);
     }},
    {"--connect-ms", "N", "time for an agent to start, connect and register (default 10000)",
     [](void* o, const char* v) {
         return parse_number<int32_t>(v, 1, 600000, as_options(o).run.match.connect_ms);
     }},
    {"--agent0", "PATH", "the agent under test (default: the homing edition beside tamo_match)",
     [](void* o, const char* v) { return *(as_options(o).run.match.agents[0] = v).c_str() != 0; }},
    {"--agent1", "PATH", "its opponent (default: the chase edition beside tamo_match)",
     [](void* o, const char* v) { return *(as_options(o).run.match.agents[1] = v).c_str() != 0; }},
    {"--name0", "TEXT",
     "agent0's label in the summary, the table and the results (default: its path); UTF-8\n"
     "without control characters",
     [](void* o, const char* v) { return is_label(as_options(o).names[0] = v); }},
    {"--name1", "TEXT", "agent1's label",
     [](void* o, const char* v) { return is_label(as_options(o).names[1] = v); }},
    {"--tournament", "gauntlet|round-robin",
     "play the agents named with --agent: the first against each other one (gauntlet) or\n"
     "every one against every other (round-robin), --games games per pairing, the pairings\n"
     "taking turns; prints the crosstable and the ratings and writes DIR/tournament.html",
     [](void* o, const char* v) {
         int kind = 0;
         if (!parse_choice(v, {"gauntlet", "round-robin"}, kind)) return false;
         as_options(o).tournament = true;
         as_options(o).run.format = kind == 0 ? EventFormat::gauntlet : EventFormat::round_robin;
         return true;
     }},
    {"--agent", "LABEL=PATH", "an agent of the tournament and its label (two or more)",
     [](void* o, const char* v) {
         as_options(o).agents.push_back(v);
         return true;
     }},
    {"--edition", "LABEL=E",
     "homing|chase|none: the edition whose commands a tournament's agent must send (default:\n"
     "as for --edition0)",
     [](void* o, const char* v) {
         as_options(o).editions.push_back(v);
         return true;
     }},
    {"--edition0", "E",
     "homing|chase|none: the edition whose commands agent0 must send; the host recomputes each\n"
     "answered tick and reports every tick that differs, a fault of the game. By default our\n"
     "editions' builds beside tamo_match are checked and other agents are not",
     [](void* o, const char* v) { return take_edition(as_options(o), 0, v); }},
    {"--edition1", "E", "the same for agent1",
     [](void* o, const char* v) { return take_edition(as_options(o), 1, v); }},
    {"--out", "DIR",
     "where the replay, its page and each agent's states, commands and standard error go\n"
     "(default tamo-match; a series puts each game in a folder of its own inside)",
     [](void* o, const char* v) { return *(as_options(o).run.match.out_dir = v).c_str() != 0; }},
    {"--json", nullptr, "print the summary (or the series' statistics) as one JSON object",
     [](void* o, const char*) { return as_options(o).run.json = true; }},
    {"--quiet", nullptr, "a series prints only its final table",
     [](void* o, const char*) { return as_options(o).run.quiet = true; }},
    {"--games", "N",
     "play seeds S, S+1, ... (S from --seed) twice each, agent0 in seat 0 and then in seat 1;\n"
     "an odd N plays the last seed once. Prints a line per game, the running totals and the\n"
     "Elo of agent0 over agent1",
     [](void* o, const char* v) {
         return parse_number<int>(v, 1, 100000, as_options(o).run.games);
     }},
    {"--jobs", "N", "games played at once (default: one per processor)",
     [](void* o, const char* v) { return parse_number<int>(v, 1, 256, as_options(o).run.jobs); }},
    {"--results", "FILE", "where a series appends each finished game (default DIR/results.jsonl)",
     [](void* o, const char* v) { return *(as_options(o).run.results = v).c_str() != 0; }},
    {"--sprt", "ELO0,ELO1[,ALPHA,BETA]",
     "stop once the test of ELO0 against ELO1 (error rates 0.05 by default) has its answer",
     [](void* o, const char* v) {
         as_options(o).run.has_sprt = true;
         return parse_sprt(v, as_options(o).run.sprt);
     }},
    {"--pace", "held|poll",
     "held (default): a state request waits for a tick the agent has not been sent; poll:\n"
     "answered at once with the current tick",
     [](void* o, const char* v) {
         int pace = 0;
         if (!parse_choice(v, {"held", "poll"}, pace)) return false;
         as_options(o).run.match.pace = pace == 1 ? Pace::poll : Pace::held;
         return true;
     }},
    {"--keep", "faults|replays|all",
     "what a series keeps beside its results: of a game with a fault its replay, standard\n"
     "error and states (faults, the default); every replay and page too; or every file",
     [](void* o, const char* v) {
         int keep = 0;
         if (!parse_choice(v, {"faults", "replays", "all"}, keep)) return false;
         as_options(o).run.keep = static_cast<Keep>(keep);
         return true;
     }},
    {"--sandbox", "auto|on|off",
     "auto (default): each agent in a sandbox of its own wherever one can be made (Linux, with\n"
     "bubblewrap); on: refuse to play without one; off: agents run as you",
     [](void* o, const char* v) {
         int choice = 0;
         if (!parse_choice(v, {"auto", "on", "off"}, choice)) return false;
         as_options(o).sandbox = static_cast<SandboxChoice>(choice);
         return true;
     }},
    {"--agent-limits", "LIMITS",
     "processes=N,memory=SIZE,files=N,file-size=SIZE for each sandboxed agent (SIZE in bytes\n"
     "or with K, M or G; 0 lifts a limit); defaults processes=32, memory=2G, files=256,\n"
     "file-size=64M",
     [](void* o, const char* v) { return parse_limits(v, as_options(o).run.match.limits); }},
    {"--tally", "FILE",
     "read results files of one pair of agents instead of playing, and print their table",
     [](void* o, const char* v) {
         as_options(o).tally.push_back(v);
         return true;
     },
     true},
};

const CommandLine command_line{
    "tamo_match", "",
    "Plays agent0 (seat 0) against agent1 (seat 1): by default the homing edition against the\n"
    "chase edition built beside tamo_match, and prints the summary. Writes replay.jsonl,\n"
    "replay.html and each agent's states, commands and standard error into DIR.",
    options_table, static_cast<int>(std::size(options_table))};

// Our agents are built beside us: bin/homing/tamo_agent and bin/chase/tamo_agent.
std::string default_agent(const char* argv0, Edition edition) {
    return platform::path_to_utf8(platform::path_from_utf8(argv0).parent_path() /
                                  edition_name(edition) /
                                  (std::string("tamo_agent") + platform::executable_suffix));
}

// An agent program that is one of our builds beside us runs that edition.
std::optional<Edition> built_edition(const char* argv0, const std::string& agent) {
    for (int32_t e = 0; e < edition_count; ++e) {
        const Edition edition = static_cast<Edition>(e);
        std::error_code failed;
        if (fs::equivalent(platform::path_from_utf8(agent),
                           platform::path_from_utf8(default_agent(argv0, edition)), failed))
            return edition;
    }
    return std::nullopt;
}

// A series' two agents: the defaults that depend on where we are, the editions our builds
// play, and the labels (the programs' paths when not named; the same label twice is told
// apart).
void complete_series(Options& options, const char* argv0) {
    SeriesSettings& run = options.run;
    for (int seat = 0; seat < seat_count; ++seat) {
        if (run.match.agents[seat].empty())
            run.match.agents[seat] =
                default_agent(argv0, seat == 0 ? Edition::homing : Edition::chase);
        // An edition named outright wins over the program's place.
        if (!options.edition_given[seat])
            run.match.editions[seat] = built_edition(argv0, run.match.agents[seat]);
        EventAgent agent{options.names[seat],
                         !options.names[seat].empty(),
                         run.match.agents[seat],
                         run.match.editions[seat],
                         {}};
        if (agent.label.empty()) agent.label = agent.path;
        run.agents.push_back(agent);
    }
    if (run.agents[0].label == run.agents[1].label) run.agents[1].label += " (2)";
}

// "LABEL=VALUE", split at the first '='; false without one or with an empty side.
bool split_pair(const std::string& text, std::string& label, std::string& value) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return false;
    label = text.substr(0, equals);
    value = text.substr(equals + 1);
    return true;
}

// A tournament's agents from --agent and --edition; false with the problem.
bool complete_tournament(Options& options, const char* argv0, std::string& problem) {
    SeriesSettings& run = options.run;
    if (!run.match.agents[0].empty() || !run.match.agents[1].empty() || !options.names[0].empty() ||
        !options.names[1].empty() || options.edition_given[0] || options.edition_given[1]) {
        problem = "a tournament names its agents with --agent LABEL=PATH, not --agent0/--agent1";
        return false;
    }
    if (run.has_sprt) {
        problem = "--sprt tests one pairing: a tournament reports ratings instead";
        return false;
    }
    for (const std::string& spec : options.agents) {
        EventAgent agent{{}, true, {}, {}, {}};
        if (!split_pair(spec, agent.label, agent.path) || !is_label(agent.label)) {
            problem = "--agent wants LABEL=PATH, the label UTF-8 without control characters";
            return false;
        }
        for (const EventAgent& other : run.agents) {
            if (other.label == agent.label) {
                problem = "two agents labelled \"" + terminal_text(agent.label) + "\"";
                return false;
            }
        }
        agent.edition = built_edition(argv0, agent.path);
        run.agents.push_back(agent);
    }
    if (run.agents.size() < 2) {
        problem = "a tournament needs two or more --agent LABEL=PATH";
        return false;
    }
    for (const std::string& spec : options.editions) {
        std::string label, name;
        auto agent = run.agents.end();
        if (split_pair(spec, label, name)) {
            agent = std::find_if(run.agents.begin(), run.agents.end(),
                                 [&](const EventAgent& a) { return a.label == label; });
        }
        Edition edition{};
        if (agent == run.agents.end() ||
            (name != "none" && !parse_edition(name.c_str(), edition))) {
            problem = "--edition wants LABEL=homing|chase|none for a label given with --agent";
            return false;
        }
        agent->edition = name == "none" ? std::nullopt : std::optional<Edition>(edition);
    }
    return true;
}

// Every agent's program, as the results will name it.
void hash_programs(SeriesSettings& run) {
    for (EventAgent& agent : run.agents) agent.sha256 = file_sha256(agent.path);
}

// Settles whether agents run sandboxed; false when they must be and cannot be.
bool choose_sandbox(Options& options) {
    options.run.match.sandbox = false;
    if (options.sandbox == SandboxChoice::off) return true;
    char why[256];
    if (platform::probe_sandbox(why, sizeof why) == platform::Result::ok) {
        options.run.match.sandbox = true;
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

int processor_count() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace

int utf8_main(int argc, char** argv) {
    platform::use_utf8_console();
    Options options;
    options.run.jobs = processor_count();
    options.run.match.out_dir = "tamo-match";
    std::vector<std::string> operands;
    std::string problem;
    const Parsed parsed = parse_command_line(command_line, argc, argv, &options, operands, problem);
    if (parsed == Parsed::ok && !operands.empty()) {
        problem = "unexpected argument " + operands[0];
        return report_command_line(command_line, Parsed::bad, problem);
    }
    if (parsed != Parsed::ok) return report_command_line(command_line, parsed, problem);
    const SprtSettings* sprt = options.run.has_sprt ? &options.run.sprt : nullptr;
    if (!options.tally.empty()) return tally_files(options.tally, options.run.json, sprt);
    if (options.tournament) {
        if (!complete_tournament(options, argv[0], problem))
            return report_command_line(command_line, Parsed::bad, problem);
    } else if (!options.agents.empty() || !options.editions.empty()) {
        return report_command_line(command_line, Parsed::bad,
                                   "--agent and --edition name a tournament's agents: add "
                                   "--tournament gauntlet|round-robin");
    } else {
        complete_series(options, argv[0]);
    }
    if (!choose_sandbox(options)) return 1;
    hash_programs(options.run);
    // Whatever an agent started and left behind comes to us, and is ended as we leave.
    platform::adopt_descendants();
    std::atexit(platform::end_all_children);
    std::signal(SIGINT, stop_match);
    std::signal(SIGTERM, stop_match);
    return play_series(options.run);
}
