// How one match is to be played: the command line of tamo_match, after parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/game/game_rules.h"
#include "host/game/world.h"
#include "platform/seat.h"
#include "tactics/editions.h"

struct ReplayPosition;

constexpr const char* host_version = "tamo_match 0.1.0";

// When the host answers a state request. held: once there is a tick the agent has not been
// sent yet (its first request at once), so an agent never reads the same tick twice and waits
// in its read. poll: at once, with the current tick, as often as asked.
enum class Pace { held, poll };

// What each agent may use unless the organiser says otherwise. A sanitized build reserves
// terabytes of address space for its shadow memory, so there the memory limit is left unset.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t default_agent_memory = 0;
#else
constexpr int64_t default_agent_memory = int64_t{2} << 30;
#endif
constexpr platform::AgentLimits default_agent_limits{32, default_agent_memory, 256,
                                                     int64_t{64} << 20};

// For start-up, greeting and registration (Wine starts slowly).
constexpr int32_t default_connect_ms = 10000;

struct MatchSettings {
    uint64_t seed = 1;
    int32_t ticks = rules::default_ticks;
    int32_t turn_ms = rules::default_turn_ms;
    int32_t connect_ms = default_connect_ms;
    std::string agents[seat_count];
    // The organiser's names for the agents, by seat: the names in the summary and on the
    // page, the registered team names beside them. Empty where none was given.
    std::string labels[seat_count];
    // The edition whose commands a seat's agent must send, recomputed and compared as the
    // match goes; none: not checked.
    std::optional<Edition> editions[seat_count];
    std::string out_dir;
    Pace pace = Pace::held;
    bool sandbox = false;  // each agent in a sandbox of its own (Linux)
    // Where the worker that plays the game keeps each seat's sandbox, from the games before
    // and for the ones after (Linux; null: a new sandbox for the agent), and the program
    // that keeps one.
    platform::AgentCell** cells[seat_count] = {nullptr, nullptr};
    std::string warden;
    // Seats whose agent a person starts (under a debugger, say): no program is started for
    // it, and it is waited for without a connect or turn deadline, outside any sandbox.
    bool attached[seat_count] = {false, false};
    platform::AgentLimits limits = default_agent_limits;
    // The recorded world the match starts from, its seed the source's and `ticks` the tick at
    // which it ends; null: the seed's own start, at tick 0.
    const ReplayPosition* start = nullptr;
};

// An agent that lets this many turn deadlines pass in a row without a command has stopped
// taking part: the host no longer waits for it.
constexpr int32_t no_answer_turns = 40;
// How long an agent may take to end after the end signal before the host ends it.
constexpr int32_t grace_ms = 1000;
// A seat whose agent leaves more than this unread of what it asked for is faulted as
// flooded: about 370 states, far more than any agent that reads its answers ever leaves.
constexpr size_t outbox_cap_bytes = size_t{1} << 20;
// The grace period after the end signal when the organiser stopped the run (Ctrl-C,
// SIGTERM): the whole stop stays within a second.
constexpr int32_t stop_grace_ms = 300;
// Each agent's standard error is kept up to this size.
constexpr int64_t stderr_cap_bytes = 64 * 1024;
// While the host sleeps on the agents' pipes it wakes at least this often to take their
// standard error (a stream the system cannot wait on together with the pipes on Windows):
// an agent that writes less than a pipe's 64 KiB in this time never waits on it.
constexpr int32_t drain_errors_ms = 10;
