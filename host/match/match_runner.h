// Plays one match between two agent programs: starts them, serves their conversations in
// lockstep turns, records everything, and ends the agents it started.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include "host/match/agent_files.h"
#include "host/match/match_report.h"
#include "host/match/match_settings.h"

// Fills `report` and writes the match's files into settings.out_dir. Returns false, with a
// message for a person in `error`, only when the host itself cannot run or record the match
// (a missing agent program, an output folder or pipe that cannot be made, a replay or stream
// that could not be written whole, as on a full disk); whatever the agents do, a match that
// started is played to its end and returns true.
bool run_match(const MatchSettings& settings, MatchReport& report, std::string& error);

// Set from a signal handler (Ctrl-C): the match in play stops after the current tick and is
// recorded as far as it went; its agents are ended as at a normal end.
extern volatile std::sig_atomic_t match_stop_requested;

// One of an agent's files (states, commands, standard error) made afresh for a new match, in place
// of whatever stood at its name: a link planted there is removed, never written through. Null with
// "cannot write PATH: reason".
std::FILE* create_agent_file(const std::string& out_dir, const std::string& match_id,
                             AgentFile file, std::string& error);
