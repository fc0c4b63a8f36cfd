// Plays a run of games between two agents, several at once when asked: a single game prints
// its whole summary; a series plays its plan in pairs of seats, appends each finished game
// to the results file as it ends, keeps the files its policy says, prints a line per game
// and its running totals, stops once a sequential test has its answer, and ends with the
// table and the statistics.
#pragma once

#include <csignal>

#include "host/run/run_settings.h"

// Set (from a signal handler) to stop starting games: the games under way finish and are
// recorded, then the run ends as stopped. match_stop_requested ends the games under way too.
extern volatile std::sig_atomic_t run_finish_requested;

// The exit code: 0 once every game was played (whoever won, whatever the test concluded), 1
// when the host itself could not play or record a game, 130 when stopped (Ctrl-C, SIGTERM),
// whether the games under way were finished or cut short.
int play_event(const RunSettings& settings);
