// A recorded state stream read one whole record at a time, with what went wrong said for a
// person: a read error, or a record cut short at the end.
#pragma once

#include <cstdio>

#include "link/protocol.h"

struct StateStream {
    std::FILE* in;
    const char* name;  // for the messages: the file's name, or "standard input"
    long long whole_records;
};

enum class StreamRead { record, end, broken };

// The next whole record into `state`; broken after saying why on standard error.
StreamRead read_state(StateStream& stream, WorldState& state);
