/*
 * Parses an agent's bytes one at a time with a phase machine: the greeting is matched byte by
 * byte, the registration record is collected once, and then a state request byte or a command
 * marker followed by a command record repeats. listen stops at the first byte that completes
 * something, so the caller can act on it and call again with the rest. The record buffer is shared
 * by registration and commands, so heard_registration and heard_command must be read before the
 * next bytes are given. Every byte also goes into a ring that last_bytes_hex reads for fault
 * reports.
 */
#include "host/match/conversation.h"

#include <cstring>
#include <string>

#include "text/hex.h"

Conversation start_conversation() {
    Conversation talk;
    // The whole record, its buffers included, is zeroed before the phase is set.
    std::memset(&talk, 0, sizeof talk);
    talk.phase = Phase::greeting;
    return talk;
}

namespace {

void remember(Conversation& talk, uint8_t byte) {
    // A ring of 32: the byte goes to slot received % 32, overwriting the oldest.
    talk.last[talk.received % last_bytes_kept] = byte;
    ++talk.received;
}

// Collects one byte of a record; true when the record of `size` bytes is complete.
bool collect(Conversation& talk, uint8_t byte, int size) {
    // have is reset on completion, so the next record starts at record[0].
    talk.record[talk.have++] = byte;
    if (talk.have < size) return false;
    talk.have = 0;
    return true;
}

Heard take_byte(Conversation& talk, uint8_t byte) {
    switch (talk.phase) {
        case Phase::greeting:
            // The phase stays greeting after a wrong byte, so the caller has to treat bad_greeting
            // as the end.
            if (byte != greeting_bytes[talk.have]) {
                talk.offending = byte;
                return Heard::bad_greeting;
            }
            if (++talk.have == static_cast<int>(sizeof greeting_bytes)) {
                talk.have = 0;
                talk.phase = Phase::registration;
            }
            return Heard::nothing;
        case Phase::registration:
            if (!collect(talk, byte, sizeof(RegistrationRecord))) return Heard::nothing;
            talk.phase = Phase::request;
            return Heard::registration;
        case Phase::request:
            // A state request leaves the phase at request, so requests may come one after another.
            if (byte == state_request_byte) return Heard::state_request;
            if (byte == command_marker_byte) {
                talk.phase = Phase::command;
                return Heard::nothing;
            }
            talk.offending = byte;
            return Heard::bad_byte;
        case Phase::command:
            if (!collect(talk, byte, sizeof(CommandRecord))) return Heard::nothing;
            talk.phase = Phase::request;
            return Heard::command;
    }
    return Heard::nothing;
}

}  // namespace

size_t listen(Conversation& talk, const uint8_t* bytes, size_t count, Heard& heard) {
    heard = Heard::nothing;
    for (size_t i = 0; i < count; ++i) {
        remember(talk, bytes[i]);
        heard = take_byte(talk, bytes[i]);
        // Stops just after this byte, so the caller can answer before the remaining bytes are
        // read.
        if (heard != Heard::nothing) return i + 1;
    }
    return count;
}

RegistrationRecord heard_registration(const Conversation& talk) {
    RegistrationRecord record;
    std::memcpy(&record, talk.record, sizeof record);
    return record;
}

CommandRecord heard_command(const Conversation& talk) {
    CommandRecord command;
    std::memcpy(&command, talk.record, sizeof command);
    return command;
}

bool is_mid_record(const Conversation& talk) {
    // Registration with received above zero covers an agent that finished its greeting (have then
    // went back to 0) but sent no registration byte yet.
    return talk.phase == Phase::command || talk.have > 0 ||
           (talk.phase == Phase::registration && talk.received > 0);
}

std::string last_bytes_hex(const Conversation& talk) {
    // With 40 bytes received, kept is 32 and i runs from 8 to 39, giving the ring oldest first.
    const int64_t kept = talk.received < last_bytes_kept ? talk.received : last_bytes_kept;
    std::string text;
    for (int64_t i = talk.received - kept; i < talk.received; ++i) {
        const uint8_t byte = talk.last[i % last_bytes_kept];
        if (!text.empty()) text += ' ';
        append_hex_byte(text, byte);
    }
    return text;
}
