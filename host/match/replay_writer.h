// replay.jsonl: a header line, one line per tick, a closing result line (docs/replay-format.md).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/game/world.h"
#include "host/match/match_report.h"
#include "host/match/match_settings.h"

struct ReplayWriter {
    std::FILE* file;
    // FNV-1a over every line after the header. The header names the agents' paths, which
    // differ between machines; the rest is the play itself and must match everywhere.
    uint64_t hash;
    bool failed;
    int failure;  // errno of the first write that failed, 0 when none did
};

// A checked seat's command that differs from its edition's: the host's own finding, listed
// with the game's events of the tick (kind "differ").
struct CommandDifference {
    int seat;
    std::string detail;
};

// Creates the file afresh in place of whatever stood at `path`; false with the reason, which
// names the path, when it cannot.
bool open_replay(ReplayWriter& replay, const std::string& path, std::string& error);
void write_replay_header(ReplayWriter& replay, const World& world, const MatchSettings& settings,
                         const TeamReport (&teams)[seat_count]);
// One played tick: the state `tick` was answered, the commands in `world.commands` were
// played, and `world` now shows the result.
void write_replay_tick(ReplayWriter& replay, const World& world, int32_t tick,
                       const bool (&answered)[seat_count], const std::vector<GameEvent>& events,
                       const std::vector<CommandDifference>& differences);
// A line of a type the hash leaves out (a seat's think times, its drawings), which depends on
// the machine's timing or on what an agent chose to draw; written before the result line.
void write_replay_unhashed(ReplayWriter& replay, std::string line);
void write_replay_result(ReplayWriter& replay, const MatchReport& report);
// Closes the file; false when anything could not be written.
bool close_replay(ReplayWriter& replay);

std::string hash_text(uint64_t hash);

// The lines as the writer makes them (without the line end), for readers that check a replay
// against the world played again.
std::string replay_tick_line(const World& world, int32_t tick, const bool (&answered)[seat_count],
                             const std::vector<GameEvent>& events,
                             const std::vector<CommandDifference>& differences);
std::string replay_result_line(const MatchReport& report, bool with_states_sent);

// The replay hash as the writer computes it: from replay_hash_start, every tick line and the
// result line without its states_sent counts, each with its line end, in the file's order.
constexpr uint64_t replay_hash_start = 0xcbf29ce484222325ull;
uint64_t add_to_replay_hash(uint64_t hash, std::string_view text);
