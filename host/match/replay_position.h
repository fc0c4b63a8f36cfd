// A recorded match's world at any of its ticks, rebuilt from its replay: the map from the
// header's seed (or, for a replay that itself started from a position, the world its header
// gives), then every tick line played again with the commands it records, each line checked
// byte for byte against the one the writer makes from the world played again. A replay is a
// stranger's file: every line is bounded, and whatever does not match is an error naming the
// file and the tick.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/game/world.h"
#include "host/match/behaviour.h"

// The world as it stands when the state of `tick` is sent: the commands in force are those
// of the tick before, and `world.start` holds the heroes' places at `tick`, which is where a
// match started from it begins.
struct ReplayPosition {
    World world;
    BehaviourCounts behaviour[seat_count];  // counted over the ticks before, as the match did
    std::string replay;                     // the replay's path, as given
    uint64_t replay_hash;                   // of the whole replay, as its summary printed it
    int32_t tick;
    int32_t replay_ticks;  // the length its header asks for: a match from here ends there
};

// The longest line a replay may have: a tick line is about 2 kB.
constexpr size_t max_replay_line = size_t{1} << 20;

// A rebuild in progress, fed one line at a time (without its line end), so that a file of
// any length costs one line of memory: the positions asked for are taken as it passes them.
struct ReplayRebuild {
    std::vector<int32_t> wanted;  // the ticks asked for, ascending, each once
    std::vector<ReplayPosition> taken;
    int64_t line = 0;  // the line last fed, from 1
    World world{};
    BehaviourCounts behaviour[seat_count] = {};
    uint64_t hash = 0;
    int32_t first_tick = 0;    // the header's start: 0, or the tick its replay started from
    int32_t replay_ticks = 0;  // the header's length
    bool has_header = false;
    bool has_result = false;
    std::vector<GameEvent> events;  // the tick's, reused from line to line
};

// Starts a rebuild that takes the world at each of `ticks` (in any order, repeats allowed).
void begin_rebuild(ReplayRebuild& rebuild, std::span<const int32_t> ticks);
// Takes the next line; false, with what is wrong in `problem` (naming the line and the tick,
// but not the file), when the line is not what our writer would have written there.
bool rebuild_line(ReplayRebuild& rebuild, std::string_view line, std::string& problem);
// After the last line: false when the replay is incomplete or a tick asked for is not in it.
// Otherwise the positions are in `taken`, in the order of `wanted`.
bool finish_rebuild(ReplayRebuild& rebuild, std::string& problem);

// The whole rebuild of the file at `path` (opened as a stranger's file: no link followed, no
// FIFO waited on), finished: the world it ends in, its hash, its first tick and the positions
// asked for. False, with the problem naming the file, when the replay cannot be read or does
// not check.
bool rebuild_replay(const std::string& path, std::span<const int32_t> ticks, ReplayRebuild& rebuild,
                    std::string& problem);

// The same, with the world at each of `ticks` in `positions`, in the order asked.
bool rebuild_positions(const std::string& path, std::span<const int32_t> ticks,
                       std::vector<ReplayPosition>& positions, std::string& problem);
