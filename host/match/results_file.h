// The lasting record of a series: one JSON line per finished game, appended as each game
// ends, and the reading back of such lines from any number of runs or machines. The reader
// takes outside text, so it is strict and bounded, and needs nothing but the JSON writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/match/match_report.h"
#include "host/match/match_settings.h"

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
    int32_t sandboxed[seat_count];  // 1 when the seat's agent ran in a sandbox; 0 in older files
    std::string replay_hash;
    int64_t elapsed_ms;
};

GameResult game_result(const MatchReport& report, const MatchSettings& settings,
                       const std::string (&labels)[seat_count], int agent0_seat);

// One line, without its newline.
std::string result_line(const GameResult& game);
// False with the reason for anything but a line result_line could have written.
bool read_result_line(const std::string& line, GameResult& game, std::string& problem);

// Lines longer than this are refused unread.
constexpr size_t max_result_line = 16 * 1024;

// Result files gathered into one series: the games of one pairing of labels, each game once.
struct ResultsSource {
    std::string name;  // for the reports: a file's path
    std::string text;
};
struct Tally {
    std::vector<GameResult> games;
    std::vector<std::string> problems;  // "name:line: what", one each
};
Tally tally_results(const std::vector<ResultsSource>& sources);
