// What tamo_decide writes for each state: a byte 0x00, or 0x01 and the command; or with
// --json one line, with the reasons when asked.
#pragma once

#include <cstdio>

#include "apps/decide/options.h"
#include "explain/explain_json.h"
#include "link/protocol.h"

void write_binary(std::FILE* out, bool answered, const CommandRecord& command);

// One state's line of JSON on standard output: the command and, when there is an
// explanation, why; the tree of --tree at its tick, once (`tree_written`).
void write_json(const DecideOptions& options, const WorldState& state, bool answered,
                const CommandRecord& command, const TurnExplanation* explanation,
                bool& tree_written);
