// One replayed state as a line of JSON, for reading a replay by eye or with a script.
#pragma once

#include <cstdio>

#include "link/protocol.h"

// Writes {"answered":false,"tick":T} for a state that was not answered, or the answered
// tick with its orders, targets and extras. Coordinates that are not finite numbers have
// no JSON form and are written as null.
void write_command_json(std::FILE* out, const WorldState& state, bool answered,
                        const CommandRecord& command);
