// The options of a program that serves an agent's seat (tamo_match, tamo_decide --agent):
// their values' parsers and their help, written once so that they mean the same everywhere.
#pragma once

#include <cstdint>
#include <string>

#include "host/match/seat_host.h"
#include "platform/seat.h"

// The help of each option, for the programs' option tables.
extern const char* const sandbox_help;       // --sandbox auto|on|off
extern const char* const agent_limits_help;  // --agent-limits LIMITS
extern const char* const turn_ms_help;       // --turn-ms N
extern const char* const connect_ms_help;    // --connect-ms N

// auto, on or off.
bool parse_sandbox_choice(const char* text, SandboxChoice& choice);
// processes=N,memory=SIZE,files=N,file-size=SIZE, any of them, in any order; SIZE in bytes or
// with K, M or G.
bool parse_agent_limits(const std::string& text, platform::AgentLimits& limits);
// A turn's deadline, 1 to 60000 ms.
bool parse_turn_ms(const char* text, int32_t& turn_ms);
// The time to start, connect and register, 1 to 600000 ms.
bool parse_connect_ms(const char* text, int32_t& connect_ms);
