// One finished game of a series as the results keep it, and what makes two results the same
// game or the two halves of one pair.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "host/match/match_report.h"
#include "host/match/match_settings.h"
#include "host/stats/turn_times.h"

struct GameResult {
    uint64_t seed;
    int32_t ticks;         // as set
    int32_t ticks_played;  // the same: a game cut short is not a result
    int32_t turn_ms;
    int agent0_seat;                 // the seat of the agent under test
    std::string labels[seat_count];  // by seat
    std::string agents[seat_count];  // the programs, by seat
    int32_t score[seat_count];
    Outcome outcome[seat_count];
    int32_t fault_tick[seat_count];
    int32_t misses[seat_count];  // turn deadlines passed without a command
    // Answered ticks whose command differs from the edition the seat was checked against; a
    // line written before the check reads as none.
    int32_t differing_ticks[seat_count];
    int32_t sandboxed[seat_count];     // 1 when the seat's agent ran in a sandbox; 0 in older files
    std::string programs[seat_count];  // SHA-256 of each seat's program; empty in older files
    std::string replay_hash;
    int64_t elapsed_ms;
    // How long each seat took to answer (turn_times.h); a line written before the host timed
    // the agents has none.
    bool timed;
    TurnTimes think[seat_count];
    // A game from a recorded position: that replay's hash and the tick; -1 for a seed's game.
    uint64_t from_hash = 0;
    int32_t from_tick = -1;
};

GameResult game_result(const MatchReport& report, const MatchSettings& settings,
                       const std::string (&labels)[seat_count], int agent0_seat);

// The map, length and pace of a game, and the recorded position it started from, if any: the
// two games of a pair share them, the seats swapped. A position is known by its replay's hash
// and the tick, wherever the file lies.
struct GameDeal {
    uint64_t seed;
    int32_t ticks;  // for a game from a position, the tick at which it ends
    int32_t turn_ms;
    int32_t from_tick = -1;  // -1: the seed's own start
    uint64_t from_hash = 0;
    friend auto operator<=>(const GameDeal&, const GameDeal&) = default;
};

// The deal of a game about to be played.
GameDeal game_deal(const MatchSettings& settings);

// "seed 7", or "seed 7 from HASH:TICK", for messages about a game.
std::string deal_text(const GameDeal& deal);

// The same deal with the same labels in the same seats is the same game, however often it
// was recorded.
struct GameKey {
    GameDeal deal;
    std::string labels[seat_count];
    friend auto operator<=>(const GameKey&, const GameKey&) = default;
};

GameKey game_key(const GameResult& game);

// One game as a pairing's table counts it: small, so that a tally of a million games stays small.
// Where it was read and how its seats kept time let shards be checked against each other.
struct ScoredGame {
    GameDeal deal;
    int32_t score[seat_count];
    uint32_t source;    // the file it was read from, in the tally's order
    int32_t misses;     // turn deadlines both seats passed without a command
    int8_t under_seat;  // the seat of the agent under test
    int8_t faults;      // seats whose agent faulted
};

ScoredGame scored_game(const GameResult& game, const std::string& under, uint32_t source = 0);
