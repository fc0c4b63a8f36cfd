// tamo_view's command line: what it was asked to do, read through its option table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "apps/command_line/command_line.h"
#include "explain/replay_explanation.h"
#include "viewer/replay_html.h"

struct ViewOptions {
    std::string replay;
    std::string page;
    std::string explain;       // SEAT=EDITION pairs: recompute these seats' reasons
    std::string save;          // where to write the explanations made, as explain.jsonl
    std::string explanations;  // path of a ready explain.jsonl to embed
    int32_t budget_mb = default_page_budget_mb;
};

extern const CommandLine view_command_line;

// The options, the replay and the editions --explain names per seat; bad with the problem.
Parsed read_view_command_line(int argc, char** argv, ViewOptions& options,
                              std::optional<Edition> (&editions)[replay_seat_count],
                              std::string& problem);
