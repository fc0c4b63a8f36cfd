// What a series prints while it plays: a line per finished game, the running totals every
// few games, and the whole summary only of a game whose files were kept for a fault.
#pragma once

#include <string>
#include <vector>

#include "host/match/match_report.h"
#include "host/results/game_result.h"
#include "host/run/run_settings.h"

// Running totals are printed after every this many finished games (and at the end).
constexpr int totals_every_games = 10;
// An event of several pairings prints its tables after every this many rounds (a round is a
// pair of games of every pairing).
constexpr int totals_every_rounds = 10;

// One finished game, e.g. "game 3/200  seed 2  A in seat 1  A 3 : 1 B  A won". A game with a
// fault names it; `kept_dir` (empty when nothing was kept) is where its files are.
std::string game_line(int k, int games, const MatchReport& report, int agent0_seat,
                      const std::string (&names)[seat_count], const std::string& kept_dir);
