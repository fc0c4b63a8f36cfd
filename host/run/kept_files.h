// What a game of a series leaves on disk: its files by the keep policy, and the page beside
// its replay when that is kept.
#pragma once

#include <string>

#include "host/match/match_report.h"
#include "host/run/run_settings.h"

bool has_fault(const MatchReport& report);

// Writes the page beside the replay when the policy keeps it. A single game (series false)
// keeps everything. `report` learns where the page is, or why there is none; `kept` says
// whether the game's folder stays, `note` what went wrong with a page that was written (empty
// when nothing did).
void keep_game_files(Keep keep, bool series, const MatchSettings& settings, MatchReport& report,
                     bool& kept, std::string& note);

// Removes what the policy does not keep of the game in settings.out_dir: called once the
// game's line is in the results (or it was cut short), so that a game the results could not
// take keeps every file it wrote.
void remove_unkept_files(Keep keep, bool series, const MatchSettings& settings,
                         const MatchReport& report);
