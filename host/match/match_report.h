// What a match produced, for the replay's closing line and the printed summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/game/world.h"
#include "host/match/agent_drawings.h"
#include "host/match/behaviour.h"
#include "tactics/editions.h"

// How an agent took part. Anything but `played` means its heroes stood still from the
// fault on (or from the start) while the match went on.
enum class Outcome {
    played,
    no_connect,
    bad_greeting,
    bad_byte,
    truncated,
    exited,
    no_answer,
    flooded,  // asked for states faster than it read them, past the host's cap
};
constexpr int outcome_count = static_cast<int>(Outcome::flooded) + 1;
const char* outcome_name(Outcome outcome);
// The outcome of that name; false for a name no outcome has.
bool outcome_from_name(const std::string& name, Outcome& outcome);

struct TeamReport {
    std::string agent;     // the program that played this seat
    std::string label;     // the organiser's name for it; empty when none was given
    std::string match_id;  // its argument, `<match>-<seat>`
    bool registered;
    std::string team_name;
    std::string hero_names[hero_count];
    std::string contact;
    Outcome outcome;
    std::string detail;      // what went wrong, for a person
    int32_t fault_tick;      // the tick at which it went wrong, -1 for none or before play
    std::string last_bytes;  // hex of the last bytes received, kept for faults
    std::string stderr_path;
    bool stderr_truncated;
    bool sandboxed;                          // it ran in a sandbox of its own
    std::optional<Edition> checked_against;  // the edition its commands were recomputed with
    int32_t differing_count;  // answered ticks whose command differs from that edition's
    std::vector<int32_t> first_differing_ticks;  // the first differing_ticks_listed of them
    int64_t states_sent;     // state records written to its stream: a tick sent twice counts twice
    bool attached;           // its agent was started by hand (tamo_match --attach)
    TurnTimes think;         // how long its commands took to come (think_time.h)
    DrawingCounts drawings;  // what came of the drawing lines it wrote (agent_drawings.h)
};

// How many differing ticks a report lists; its count stays exact beyond them.
constexpr size_t differing_ticks_listed = 256;

// Per team, what happened over the match; the summary prints these.
struct TeamCounts {
    GameCounts game;
    BehaviourCounts behaviour;
};

struct MatchReport {
    uint64_t seed;
    int32_t ticks_played;
    int32_t score[seat_count];
    int winner;  // seat, or -1 for a draw
    TeamCounts counts[seat_count];
    TeamReport teams[seat_count];
    std::string out_dir;
    std::string replay_path;
    std::string html_path;   // empty when no page was written
    std::string html_error;  // why not
    std::string replay_hash;
    int64_t elapsed_ms;
    // A match from a recorded position: that replay's hash and the tick; -1 for none.
    std::string from_hash;
    int32_t from_tick = -1;
};

// Turns a fixed UTF-16LE text slot into UTF-8, up to its terminator or the slot's end.
std::string slot_text(const char16_t* slot, int units);
