// Plays a run of games between two agents, several at once when asked: a single game prints
// its whole summary; a series plays its plan in pairs of seats, appends each finished game
// to the results file as it ends, keeps the files its policy says, prints a line per game
// and its running totals, stops once a sequential test has its answer, and ends with the
// table and the statistics.
#pragma once

#include "host/run/run_settings.h"

// The exit code: 0 once every game was played (whoever won, whatever the test concluded), 1
// when the host itself could not play or record a game, 130 when stopped (Ctrl-C, SIGTERM).
int play_event(const RunSettings& settings);
