// tamo_match --tally: the table and statistics of results files, without playing.
#pragma once

#include <string>
#include <vector>

#include "host/match/series_stats.h"

// Prints the table (or its JSON) of the games in `files`; every file or line refused is
// said on standard error. The exit code: 0, or 1 when anything was refused.
int tally_files(const std::vector<std::string>& files, bool json, const SprtSettings* sprt);
