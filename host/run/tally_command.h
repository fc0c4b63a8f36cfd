// tamo_match --tally: the tables and statistics of results files, without playing.
#pragma once

#include <string>
#include <vector>

#include "host/stats/pentanomial.h"

// Prints the table (or its JSON) of the games in `files`: one pairing's as a series, several
// as an event's crosstable and ratings. Every file or line refused is said on standard error.
// The exit code: 0, or 1 when anything was refused.
int tally_command(const std::vector<std::string>& files, bool json, const SprtSettings* sprt);

// Says one refused file or line on standard error, with what it quotes from elsewhere
// escaped for the terminal.
void print_problem(const std::string& problem);
