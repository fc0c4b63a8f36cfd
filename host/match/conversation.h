// What an agent has said so far, taken apart byte by byte: the greeting and registration
// once, then state requests and command markers each followed by a command. Pure: the
// match runner feeds it whatever the pipe delivered, in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/protocol.h"

// The last bytes received from each agent are kept for the report of a fault.
constexpr int last_bytes_kept = 32;

enum class Phase { greeting, registration, request, command };

enum class Heard {
    nothing,        // all bytes consumed, nothing complete yet
    registration,   // the registration record is complete
    state_request,  // answer with one whole WorldState before reading on
    command,        // a command record is complete
    bad_greeting,   // a greeting byte was wrong
    bad_byte,       // neither a state request nor a command marker
};

struct Conversation {
    Phase phase;
    int have;  // bytes of the current greeting or record received so far
    uint8_t record[sizeof(RegistrationRecord)];
    uint8_t last[last_bytes_kept];  // ring of the last bytes received
    int64_t received;
    uint8_t offending;  // the byte that ended the conversation, for bad_greeting and bad_byte
};

Conversation start_conversation();

// Consumes bytes up to and including the first one that completes something to act on,
// and reports it in `heard`; returns how many bytes were consumed.
size_t listen(Conversation& talk, const uint8_t* bytes, size_t count, Heard& heard);

RegistrationRecord heard_registration(const Conversation& talk);
CommandRecord heard_command(const Conversation& talk);

// True while the agent has begun a greeting or record and not finished it.
bool is_mid_record(const Conversation& talk);

// The last bytes received, oldest first, as hex pairs separated by spaces.
std::string last_bytes_hex(const Conversation& talk);
