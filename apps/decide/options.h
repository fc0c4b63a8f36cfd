// tamo_decide's command line: what it was asked to do, read through its option table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "apps/command_line/command_line.h"
#include "tactics/editions.h"

struct DecideOptions {
    Edition edition = Edition::homing;
    std::optional<std::string> file;  // standard input when none
    bool json = false;
    bool explain = false;  // implies json
    bool tree = false;     // implies explain
    int32_t tree_tick = 0;
    int32_t tree_hero = 0;
};

extern const CommandLine decide_command_line;

// The options, the edition and the file; bad with the problem.
Parsed read_decide_command_line(int argc, char** argv, DecideOptions& options,
                                std::string& problem);
