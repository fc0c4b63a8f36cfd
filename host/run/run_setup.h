// A run set up from what its command line asked: the agents completed by the run's rules
// (our editions by default, beside tamo_match in a build or where it is installed, each
// build's edition found by where it lies, the labels), and whether agents run in a sandbox.
// Kept apart from the option table, so that the rules are tested without starting a process.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/match/seat_host.h"
#include "host/run/position_book.h"
#include "host/run/run_settings.h"

// The command line, read but not yet completed.
struct RunRequest {
    RunSettings run;
    SandboxChoice sandbox = SandboxChoice::automatic;
    std::string names[seat_count];  // --name0, --name1
    bool edition_given[seat_count] = {false, false};
    bool tournament = false;
    std::vector<std::string> agents;    // a tournament's LABEL=PATH
    std::vector<std::string> editions;  // a tournament's LABEL=EDITION
    std::vector<std::string> tally;     // files to read instead of playing
    int attach_seat = -1;               // --attach: the seat whose agent a person starts
    bool jobs_given = false;            // --jobs
    // Options that a game from recorded positions takes in place of a seed's.
    bool seed_given = false;
    bool ticks_given = false;
    bool games_given = false;
    std::string from;  // --from REPLAY:TICK
    bool has_book = false;
    BookChoice book;             // --positions FILE[:K-M]
    std::string save_positions;  // --save-positions DIR: write a book instead of playing
    int32_t every = 0;           // --every N; 0: not given
};

// The run's defaults before the command line: a game in "tamo-match", one job a processor.
RunRequest default_run_request();

// The folder that holds our editions for the tamo_match at `program_file`: its own folder in
// a build (bin/homing/tamo_agent beside bin/tamo_match), else where an installation puts
// them (bin/../lib/tamo_agent/homing/tamo_agent), else its own folder again, for the message
// that names what is missing.
std::string editions_folder(const std::string& program_file);

// Our agents in `editions_dir`: homing/tamo_agent and chase/tamo_agent (with the platform's
// suffix).
std::string default_agent(const std::string& editions_dir, Edition edition);

// The edition an agent program runs when it is one of our builds in `editions_dir`.
std::optional<Edition> built_edition(const std::string& editions_dir, const std::string& agent);

// Completes the run's agents from the request: a series' two (the defaults, their editions,
// their labels: a given name, else an edition's name for our builds, else the path; the same
// label twice is told apart) or a tournament's. False with a problem for a person when the
// request cannot be played.
bool complete_run(RunRequest& request, const std::string& editions_dir, std::string& problem);

// Rebuilds the recorded positions the run plays from (--from, --positions) and sets the
// games they make. False with the problem, which names the replay or the book's line.
bool load_run_positions(RunRequest& request, std::string& problem);

// Every agent's program, as the results will name it.
void hash_programs(RunSettings& run);

// Settles whether agents run sandboxed; false, with the reason on standard error, when they
// must be and cannot be.
bool choose_sandbox(RunRequest& request);
