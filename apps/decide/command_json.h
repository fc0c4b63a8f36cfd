// One replayed state as a line of JSON, for reading a replay by eye or with a script.
#pragma once

#include <string>

#include "link/protocol.h"

// Appends {"answered":false,"tick":T for a state that was not answered, or the answered tick
// with its orders, targets and extras, leaving the object open for more keys. Coordinates
// that are not finite numbers have no JSON form and are written as null.
void append_command_json(std::string& line, const WorldState& state, bool answered,
                         const CommandRecord& command);
