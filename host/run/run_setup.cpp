/*
 * Turns the parsed command line into the settings a run plays with. complete_run finds the warden
 * beside the editions and checks that the options fit together. It then fills run.agents, with
 * either a series' two seats or a tournament's --agent list. load_run_positions reads --from or a
 * book and sets the number of games from it, and hash_programs digests each agent's program, so it
 * sees only the agents complete_run added. An agent counts as a built edition when its file is the
 * same file as that edition's default agent.
 */
#include "host/run/run_setup.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "host/results/results_line.h"
#include "host/results/sha256.h"
#include "platform/path.h"
#include "platform/process.h"
#include "text/terminal_text.h"

namespace fs = std::filesystem;

namespace {

int processor_count() {
    // hardware_concurrency may return 0 when it cannot tell, and one job is used then.
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

// A series' two agents: the defaults, the editions our builds play, and the labels.
void complete_series(RunRequest& request, const std::string& editions_dir) {
    RunSettings& run = request.run;
    // Expects run.agents empty: each seat appends one agent, seat 0 then seat 1.
    for (int seat = 0; seat < seat_count; ++seat) {
        // An empty seat gets the built agent of homing for seat 0 and of chase for seat 1.
        if (run.match.agents[seat].empty())
            run.match.agents[seat] =
                default_agent(editions_dir, seat == 0 ? Edition::homing : Edition::chase);
        const std::optional<Edition> built = built_edition(editions_dir, run.match.agents[seat]);
        // An edition named outright wins over the program's place.
        if (!request.edition_given[seat]) run.match.editions[seat] = built;
        EventAgent agent{request.names[seat],
                         !request.names[seat].empty(),
                         run.match.agents[seat],
                         run.match.editions[seat],
                         {}};
        // The label is the name given; otherwise the edition's name when the program is a built
        // edition; otherwise the program's path.
        if (agent.label.empty() && built) {
            agent.label = edition_name(*built);
            agent.label_given = true;
        }
        if (agent.label.empty()) agent.label = agent.path;
        run.agents.push_back(agent);
    }
    // When both seats share a label, e.g. the same program twice with no names, the second gets "
    // (2)", so lines and tables can tell them apart.
    if (run.agents[0].label == run.agents[1].label) run.agents[1].label += " (2)";
}

// "LABEL=VALUE", split at the first '='; false without one or with an empty side.
bool split_pair(const std::string& text, std::string& label, std::string& value) {
    // Only the first '=' splits: "a=b=c" gives label "a" and value "b=c", while "=x", "x=" and "x"
    // give false.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return false;
    label = text.substr(0, equals);
    value = text.substr(equals + 1);
    return true;
}

bool add_tournament_agents(RunRequest& request, const std::string& editions_dir,
                           std::string& problem) {
    RunSettings& run = request.run;
    for (const std::string& spec : request.agents) {
        // label_given is true, since every tournament agent's label comes from the command line.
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
        // Only a default: set_tournament_editions, run afterwards, can change or clear it.
        agent.edition = built_edition(editions_dir, agent.path);
        run.agents.push_back(agent);
    }
    // Counted after all are added, so a single --agent fails here.
    if (run.agents.size() < 2) {
        problem = "a tournament needs two or more --agent LABEL=PATH";
        return false;
    }
    return true;
}

bool set_tournament_editions(RunRequest& request, std::string& problem) {
    std::vector<EventAgent>& agents = request.run.agents;
    // Specs apply in order, so a later --edition for the same label replaces an earlier one, and
    // "none" clears the agent's edition.
    for (const std::string& spec : request.editions) {
        std::string label, name;
        auto agent = agents.end();
        if (split_pair(spec, label, name)) {
            agent = std::find_if(agents.begin(), agents.end(),
                                 [&](const EventAgent& a) { return a.label == label; });
        }
        Edition edition{};
        // A failed split or an unknown label leaves agent at end(), which is checked before agent
        // is dereferenced.
        if (agent == agents.end() || (name != "none" && !parse_edition(name.c_str(), edition))) {
            problem = "--edition wants LABEL=homing|chase|none for a label given with --agent";
            return false;
        }
        agent->edition = name == "none" ? std::nullopt : std::optional<Edition>(edition);
    }
    return true;
}

// A tournament's agents from --agent and --edition.
bool complete_tournament(RunRequest& request, const std::string& editions_dir,
                         std::string& problem) {
    const RunSettings& run = request.run;
    // Any seat option of a series is refused rather than ignored.
    if (!run.match.agents[0].empty() || !run.match.agents[1].empty() || !request.names[0].empty() ||
        !request.names[1].empty() || request.edition_given[0] || request.edition_given[1]) {
        problem = "a tournament names its agents with --agent LABEL=PATH, not --agent0/--agent1";
        return false;
    }
    if (run.has_sprt) {
        problem = "--sprt tests one pairing: a tournament reports ratings instead";
        return false;
    }
    return add_tournament_agents(request, editions_dir, problem) &&
           set_tournament_editions(request, problem);
}

// An attached seat waits for a person: one game, played alone.
bool attach_seat(RunRequest& request, std::string& problem) {
    RunSettings& run = request.run;
    // Checked in order, and only the first conflict is reported. jobs becomes 1 even when it came
    // from the processor count; only a --jobs above 1 given outright is refused.
    if (request.tournament) {
        problem = "--attach plays one game: not a --tournament";
    } else if (run.games > 1) {
        problem = "--attach plays one game: not --games " + std::to_string(run.games);
    } else if (request.has_book) {
        problem = "--attach plays one game: not a book of --positions";
    } else if (request.jobs_given && run.jobs > 1) {
        problem = "--attach plays one game: not --jobs " + std::to_string(run.jobs);
    } else {
        run.match.attached[request.attach_seat] = true;
        run.jobs = 1;
        return true;
    }
    return false;
}

// What a run from recorded positions leaves to them: the map, the start, the number of games.
bool positions_fit(const RunRequest& request, std::string& problem) {
    const bool from = !request.from.empty();
    // --every is checked first, whether or not positions are used.
    if (request.every != 0 && request.save_positions.empty()) {
        problem = "--every goes with --save-positions DIR";
        return false;
    }
    // Without --from or a book, nothing below applies.
    if (!from && !request.has_book) return true;
    if (from && request.has_book) {
        problem = "--from plays one position and --positions a book of them: give one";
    } else if (request.seed_given) {
        problem = "--seed: a game from a recorded position plays that replay's map";
    } else if (request.games_given) {
        problem = "--games: --from plays one game, and a book plays each position twice";
    } else if (from && request.tournament) {
        problem = "a tournament plays a book of positions (--positions), not --from";
    } else {
        return true;
    }
    return false;
}

}  // namespace

RunRequest default_run_request() {
    RunRequest request;
    // As many games at once as processors, unless --jobs is given.
    request.run.jobs = processor_count();
    request.run.match.out_dir = "tamo-match";
    return request;
}

std::string editions_folder(const std::string& program_file) {
    const fs::path beside = platform::path_from_utf8(program_file).parent_path();
    const fs::path installed = beside / platform::path_from_utf8(TAMO_INSTALLED_EDITIONS);
    // The program's own folder is tried first, then the installed editions folder under it. The
    // first that holds the homing agent is chosen; with neither, the program's folder is returned
    // without normalizing.
    for (const fs::path& folder : {beside, installed}) {
        std::error_code failed;
        if (fs::exists(platform::path_from_utf8(
                           default_agent(platform::path_to_utf8(folder), Edition::homing)),
                       failed))
            return platform::path_to_utf8(folder.lexically_normal());
    }
    return platform::path_to_utf8(beside);
}

std::string default_agent(const std::string& editions_dir, Edition edition) {
    return platform::path_to_utf8(platform::path_from_utf8(editions_dir) / edition_name(edition) /
                                  (std::string("tamo_agent") + platform::executable_suffix));
}

std::optional<Edition> built_edition(const std::string& editions_dir, const std::string& agent) {
    for (int32_t e = 0; e < edition_count; ++e) {
        const Edition edition = static_cast<Edition>(e);
        std::error_code failed;
        // Compares files, not names, so a path reaching the built agent through a link or with
        // ".." still counts. With the error_code overload, a file that is missing gives false
        // instead of throwing.
        if (fs::equivalent(platform::path_from_utf8(agent),
                           platform::path_from_utf8(default_agent(editions_dir, edition)), failed))
            return edition;
    }
    return std::nullopt;
}

bool complete_run(RunRequest& request, const std::string& editions_dir, std::string& problem) {
    // Installed beside our editions: without it every sandbox is made anew for each game.
    const std::string warden = platform::join_path(editions_dir, "tamo_warden");
    std::error_code failed;
    // Without a regular file there, match.warden keeps the value it had.
    if (fs::is_regular_file(platform::path_from_utf8(warden), failed))
        request.run.match.warden = warden;
    // attach_seat refuses a tournament, several games, a book or --jobs above 1 before
    // positions_fit and the agents are looked at.
    if (request.attach_seat >= 0 && !attach_seat(request, problem)) return false;
    if (!positions_fit(request, problem)) return false;
    if (request.tournament) return complete_tournament(request, editions_dir, problem);
    if (!request.agents.empty() || !request.editions.empty()) {
        problem =
            "--agent and --edition name a tournament's agents: add --tournament "
            "gauntlet|round-robin";
        return false;
    }
    complete_series(request, editions_dir);
    return true;
}

bool load_run_positions(RunRequest& request, std::string& problem) {
    RunSettings& run = request.run;
    if (!request.from.empty()) {
        if (!load_position(request.from, run.positions, problem)) return false;
    } else if (request.has_book) {
        if (!load_book(request.book, run.positions, problem)) return false;
    } else {
        return true;
    }
    // Without --ticks, 0: a game plays to its replay's end. With it, match.ticks is what each
    // position plays.
    run.position_ticks = request.ticks_given ? run.match.ticks : 0;
    for (const ReplayPosition& position : run.positions) {
        // Summed in 64 bits so the sum itself cannot overflow: tick 2,147,483,000 with --ticks
        // 1000 passes INT32_MAX and fails.
        if (int64_t{position.tick} + run.position_ticks > INT32_MAX) {
            problem = position.replay + ": tick " + std::to_string(position.tick) +
                      " and --ticks " + std::to_string(run.position_ticks) +
                      " go past the last tick a game can have";
            return false;
        }
    }
    // A book: each position twice, the seats swapped; --from: one game.
    run.games = request.has_book ? 2 * static_cast<int>(run.positions.size()) : 1;
    return true;
}

void hash_programs(RunSettings& run) {
    // file_sha256 runs on each agent's path as given, so run.agents must already be filled.
    for (EventAgent& agent : run.agents) agent.sha256 = file_sha256(agent.path);
}

bool choose_sandbox(RunRequest& request) {
    // Passes request.sandbox and the program name to the three-argument choose_sandbox, with
    // run.match.sandbox as its third argument, and returns its result.
    return choose_sandbox(request.sandbox, "tamo_match", request.run.match.sandbox);
}
