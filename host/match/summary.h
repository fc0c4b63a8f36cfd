// The printed summary of a match, as text for a person or one JSON object for tools.
#pragma once

#include <string>

#include "host/match/match_report.h"
#include "host/match/match_settings.h"

std::string summary_text(const MatchReport& report);
std::string summary_json(const MatchReport& report);

// A faulted team's two indented lines: when and what went wrong, and the last bytes it sent.
std::string fault_lines(const TeamReport& team);

// Where the match started: "seed 7", or for a match from a recorded position "seed 7 from
// HASH:TICK", the replay's hash and the tick.
std::string start_text(const MatchReport& report);
