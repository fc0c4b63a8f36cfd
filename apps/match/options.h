// tamo_match's command line: its option table and the value parsers behind it. What the
// options ask for is completed by the run's rules (host/run/run_setup.h).
#pragma once

#include <string>
#include <vector>

#include "apps/command_line/command_line.h"
#include "host/run/run_setup.h"

extern const CommandLine match_command_line;

// Reads argv into `request` through the table; ok, help, or bad with the problem. Operands
// are refused: tamo_match takes none.
Parsed read_match_command_line(int argc, char** argv, RunRequest& request, std::string& problem);
