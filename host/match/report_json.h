// The parts of a match's report that the replay and the printed summary both write, in the
// one form they share.
#pragma once

#include <optional>
#include <string>

#include "host/match/match_report.h"
#include "tactics/editions.h"

// A team's counts as one object.
void append_json_counts(std::string& out, const TeamCounts& counts);
// The winning seat, or null for a draw.
void append_json_winner(std::string& out, int winner);
// The edition a seat was checked against, or null.
void append_json_edition(std::string& out, const std::optional<Edition>& edition);
