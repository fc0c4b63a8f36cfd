// How a run of games is to be played and reported: tamo_match's command line, after parsing.
#pragma once

#include <string>
#include <vector>

#include "host/event/event_plan.h"
#include "host/match/match_settings.h"
#include "host/match/replay_position.h"
#include "host/stats/pentanomial.h"

// What a series keeps of its games beside the results file (a single game keeps everything):
// the replay, standard error and states of a game with a fault, and its commands when they
// differ from an edition's; also every replay and its page; or every file.
enum class Keep { faults, replays, all };

struct RunSettings {
    MatchSettings match;  // the first game's; the plan gives each game its own
    EventFormat format = EventFormat::series;
    std::vector<EventAgent> agents;  // a series' agent0 and agent1, or a tournament's agents
    int games = 1;                   // in each pairing
    int jobs = 1;                    // games played at once
    // A new sandbox for each agent of each game, rather than each worker keeping its seats'
    // sandboxes for their next game.
    bool fresh_sandbox = false;
    Keep keep = Keep::faults;
    std::string results;  // the results file; empty: results.jsonl in the folder
    bool has_sprt = false;
    SprtSettings sprt{};
    bool json = false;
    bool quiet = false;  // only the final table
    // The recorded positions the games start from, in order, in the seeds' place: a book's,
    // or the one of --from. Each pair of a pairing plays one (event_plan.h).
    std::vector<ReplayPosition> positions;
    // Ticks a game from a position plays; 0: to the tick at which its replay was to end.
    int32_t position_ticks = 0;
};
