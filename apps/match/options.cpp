/*
 * Fills a RunRequest from tamo_match's command line. The option table pairs each option's name,
 * placeholder and help with a lambda that casts the opaque settings pointer back to the RunRequest
 * and stores or parses the value into it; a lambda that returns false has the value refused.
 * Several lambdas also set a *_given flag, so the run's later setup can tell a chosen value from
 * its default. parse_command_line walks the table, and read_match_command_line then refuses any
 * operand left over.
 */
#include "apps/match/options.h"

#include <string>
#include <vector>

#include "apps/seat_options/seat_options.h"
#include "host/results/results_line.h"

namespace {

// The table's handlers get their settings as void*; the cast holds only because
// read_match_command_line passes &request, a RunRequest.
RunRequest& as_options(void* settings) {
    return *static_cast<RunRequest*>(settings);
}

// ELO0,ELO1 or ELO0,ELO1,ALPHA,BETA: ELO0 below ELO1, error rates between 0 and 0.5.
bool parse_sprt(const std::string& text, SprtSettings& sprt) {
    // Splits on every comma and keeps empty pieces, so "0,5," yields three parts and fails the
    // count check below.
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t end = text.find(',', at);
        // With npos as the length, substr takes the rest of the string.
        parts.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // ALPHA and BETA default to 0.05; giving four parts overwrites all four slots, giving two
    // keeps these.
    double values[4] = {0, 0, 0.05, 0.05};
    if (parts.size() != 2 && parts.size() != 4) return false;
    for (size_t k = 0; k < parts.size(); ++k) {
        // Every piece, Elo bounds and error rates alike, must parse within -2000 to 2000; the
        // rates' tighter range is checked below.
        if (!parse_number<double>(parts[k].c_str(), -2000.0, 2000.0, values[k])) return false;
    }
    // ELO0 must be strictly below ELO1: "0,5" passes, "5,5" and "5,0" fail.
    if (!(values[0] < values[1])) return false;
    for (int k = 2; k < 4; ++k) {
        // Each rate must lie strictly between 0 and 0.5: 0.05 passes, 0 and 0.5 fail.
        if (!(values[k] > 0 && values[k] < 0.5)) return false;
    }
    // The settings are written only after every check has passed.
    sprt = SprtSettings{values[0], values[1], values[2], values[3]};
    return true;
}

// edition_given is set before the value is looked at, so an explicit "none" is recorded as a
// choice, not mistaken for an option never given.
bool take_edition(RunRequest& options, int seat, const char* value) {
    options.edition_given[seat] = true;
    if (std::string(value) == "none") {
        // "none" stores an empty optional: no edition's commands are required of this seat.
        options.run.match.editions[seat] = std::nullopt;
        return true;
    }
    Edition edition{};
    if (!parse_edition(value, edition)) return false;
    options.run.match.editions[seat] = edition;
    return true;
}

// Handlers whose options may repeat (Given::repeatedly, Given::as_list) append to vectors; the
// rest overwrite a single field, so the last value given wins.
const CommandOption options_table[] = {
    {"--seed", "N", "the first game's seed (default 1)",
     [](void* o, const char* v) {
         // seed_given lets the run's setup tell a chosen seed from its default.
         as_options(o).seed_given = true;
         // Any 64-bit value is accepted, 0 included.
         return parse_number<uint64_t>(v, 0, UINT64_MAX, as_options(o).run.match.seed);
     }},
    {"--ticks", "N",
     "ticks in a game (default 1200; from a recorded position, the ticks played from there:\n"
     "by default to where its replay was to end)",
     [](void* o, const char* v) {
         as_options(o).ticks_given = true;
         // Between 1 and 1000000 ticks; ticks_given marks the value as chosen, which matters for a
         // game played from a recorded position.
         return parse_number<int32_t>(v, 1, 1000000, as_options(o).run.match.ticks);
     }},
    {"--turn-ms", "N", turn_ms_help,
     [](void* o, const char* v) { return parse_turn_ms(v, as_options(o).run.match.turn_ms); }},
    {"--connect-ms", "N", connect_ms_help,
     [](void* o, const char* v) {
         // The bounds live in parse_connect_ms so that each seat-serving program accepts the same
         // range.
         return parse_connect_ms(v, as_options(o).run.match.connect_ms);
     }},
    {"--agent0", "PATH",
     "the agent under test (default: our homing edition, beside tamo_match in a build or\n"
     "where it is installed)",
     [](void* o, const char* v) { return *(as_options(o).run.match.agents[0] = v).c_str() != 0; }},
    {"--agent1", "PATH", "its opponent (default: our chase edition)",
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
         // parse_choice returns the index in the list: gauntlet 0, round-robin 1.
         if (!parse_choice(v, {"gauntlet", "round-robin"}, kind)) return false;
         as_options(o).tournament = true;
         as_options(o).run.format = kind == 0 ? EventFormat::gauntlet : EventFormat::round_robin;
         return true;
     }},
    {"--agent", "LABEL=PATH", "an agent of the tournament and its label (two or more)",
     [](void* o, const char* v) {
         // Stored unsplit; nothing here checks the LABEL=PATH form.
         as_options(o).agents.push_back(v);
         return true;
     },
     Given::repeatedly},
    {"--edition", "LABEL=E",
     "homing|chase|none: the edition whose commands a tournament's agent must send (default:\n"
     "as for --edition0)",
     [](void* o, const char* v) {
         // Stored unsplit like --agent; nothing here matches it to an agent's label.
         as_options(o).editions.push_back(v);
         return true;
     },
     Given::repeatedly},
    {"--edition0", "E",
     "homing|chase|none: the edition whose commands agent0 must send; the host recomputes each\n"
     "answered tick and reports every tick that differs, a fault of the game. By default our\n"
     "editions' programs (beside tamo_match or installed) are checked and other agents are not",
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
         as_options(o).games_given = true;
         // Between 1 and 100000 games.
         return parse_number<int>(v, 1, 100000, as_options(o).run.games);
     }},
    {"--jobs", "N", "games played at once (default: one per processor)",
     [](void* o, const char* v) {
         as_options(o).jobs_given = true;
         // Between 1 and 256 games at once; jobs_given tells the setup not to use the processor
         // count.
         return parse_number<int>(v, 1, 256, as_options(o).run.jobs);
     }},
    {"--results", "FILE", "where a series appends each finished game (default DIR/results.jsonl)",
     [](void* o, const char* v) { return *(as_options(o).run.results = v).c_str() != 0; }},
    {"--sprt", "ELO0,ELO1[,ALPHA,BETA]",
     "stop once the test of ELO0 against ELO1 (error rates 0.05 by default) has its answer",
     [](void* o, const char* v) {
         // has_sprt turns the test on, and parse_sprt fills its thresholds.
         as_options(o).run.has_sprt = true;
         return parse_sprt(v, as_options(o).run.sprt);
     }},
    {"--pace", "held|poll",
     "held (default): a state request waits for a tick the agent has not been sent; poll:\n"
     "answered at once with the current tick",
     [](void* o, const char* v) {
         int pace = 0;
         if (!parse_choice(v, {"held", "poll"}, pace)) return false;
         // Index 1 is poll; every other index is held.
         as_options(o).run.match.pace = pace == 1 ? Pace::poll : Pace::held;
         return true;
     }},
    {"--keep", "faults|replays|all",
     "what a series keeps beside its results: of a game with a fault its replay, standard\n"
     "error and states (faults, the default); every replay and page too; or every file",
     [](void* o, const char* v) {
         int keep = 0;
         if (!parse_choice(v, {"faults", "replays", "all"}, keep)) return false;
         // The cast relies on Keep's enumerators following the list's order: faults 0, replays 1,
         // all 2.
         as_options(o).run.keep = static_cast<Keep>(keep);
         return true;
     }},
    {"--sandbox", "auto|on|off", sandbox_help,
     [](void* o, const char* v) { return parse_sandbox_choice(v, as_options(o).sandbox); }},
    {"--fresh-sandbox", nullptr,
     "a new sandbox for each agent in each game (by default each seat's sandbox is kept\n"
     "for the next game of the same agent program: started anew there, with nothing of the\n"
     "last game's agent left in it)",
     [](void* o, const char*) { return as_options(o).run.fresh_sandbox = true; }},
    {"--attach", "SEAT",
     "start no program for SEAT (0 or 1): print its match id and the command to start its\n"
     "agent by hand, under a debugger say, and wait for it without a connect or turn\n"
     "deadline and without a sandbox (one game only)",
     [](void* o, const char* v) { return parse_number<int>(v, 0, 1, as_options(o).attach_seat); }},
    {"--agent-limits", "LIMITS", agent_limits_help,
     [](void* o, const char* v) { return parse_agent_limits(v, as_options(o).run.match.limits); }},
    {"--tally", "FILE",
     "read results files of one pair of agents instead of playing, and print their table",
     [](void* o, const char* v) {
         // Each --tally adds one file, and all the files are read together in tally mode.
         as_options(o).tally.push_back(v);
         return true;
     },
     Given::as_list},
    {"--from", "REPLAY:TICK",
     "play one game from the world of that replay as it stood when the state of TICK was\n"
     "sent: rebuilt from the replay's seed and checked line by line, then played on by the\n"
     "agents, started afresh",
     [](void* o, const char* v) {
         std::string replay;
         int32_t tick = 0;
         // The whole spec is kept in from; replay and tick are parsed here only to check it and
         // then dropped.
         as_options(o).from = v;
         return parse_position_spec(v, replay, tick);
     }},
    {"--positions", "FILE[:K-M]",
     "play a book of recorded positions, one REPLAY:TICK a line (paths inside the book's\n"
     "folder), each twice with the seats swapped, in the seeds' place; :K-M plays only its\n"
     "K-th to M-th positions (a shard)",
     [](void* o, const char* v) {
         as_options(o).has_book = true;
         // has_book is set before the spec is parsed; parse_book_spec fills book, the optional
         // :K-M shard included.
         return parse_book_spec(v, as_options(o).book);
     }},
    {"--save-positions", "DIR",
     "write DIR/positions.txt, a book of every replay.jsonl in DIR and the folders inside it,\n"
     "a position every --every ticks, instead of playing",
     [](void* o, const char* v) { return *(as_options(o).save_positions = v).c_str() != 0; }},
    {"--every", "N", "ticks between the positions --save-positions takes (default 100)",
     [](void* o, const char* v) {
         // Between 1 and 1000000; left at 0, the caller falls back to 100.
         return parse_number<int32_t>(v, 1, 1000000, as_options(o).every);
     }},
};

}  // namespace

// The operand placeholder is empty because tamo_match takes no operands.
const CommandLine match_command_line{
    "tamo_match", "",
    "Plays agent0 (seat 0) against agent1 (seat 1): by default our homing edition against our\n"
    "chase edition, beside tamo_match in a build or where it is installed, and prints the\n"
    "summary. Writes replay.jsonl, replay.html and each agent's states, commands and standard\n"
    "error into DIR.",
    options_table, static_cast<int>(std::size(options_table))};

Parsed read_match_command_line(int argc, char** argv, RunRequest& request, std::string& problem) {
    std::vector<std::string> operands;
    const Parsed parsed =
        parse_command_line(match_command_line, argc, argv, &request, operands, problem);
    // Operands are checked only after a successful parse, so help or a bad option is reported
    // first; only the first stray operand is named.
    if (parsed == Parsed::ok && !operands.empty()) {
        problem = "unexpected argument " + operands[0];
        return Parsed::bad;
    }
    return parsed;
}
