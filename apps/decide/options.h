// tamo_decide's command line: what it was asked to do, read through its option table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "apps/command_line/command_line.h"
#include "host/match/seat_host.h"
#include "tactics/editions.h"

struct DecideOptions {
    Edition edition = Edition::homing;
    std::optional<std::string> agent;  // an agent program served the states instead
    std::optional<std::string> file;   // standard input when none
    bool json = false;
    bool explain = false;  // implies json
    bool tree = false;     // implies explain
    int32_t tree_tick = 0;
    int32_t tree_hero = 0;
    // How the agent's seat is served, as tamo_match serves it.
    SandboxChoice sandbox = SandboxChoice::automatic;
    platform::AgentLimits limits = default_agent_limits;
    int32_t turn_ms = rules::default_turn_ms;
    int32_t connect_ms = default_connect_ms;
    bool seat_options_given = false;
};

extern const CommandLine decide_command_line;

// The options, the edition or agent and the file; bad with the problem.
Parsed read_decide_command_line(int argc, char** argv, DecideOptions& options,
                                std::string& problem);
