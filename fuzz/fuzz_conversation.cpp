// Any byte stream from an agent, read as the match host reads it. The input's first four bytes
// give the sizes of the pieces the stream arrives in (each byte + 1, repeated); the rest is the
// stream. The stream is read three ways, in those pieces, in one piece and byte by byte, and
// each must report what a plain reading of the conversation's layout expects: the same events
// after the same bytes, the records as sent, the same last bytes. Any difference traps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/match/conversation.h"
#include "host/match/match_report.h"
#include "text/hex.h"

namespace {

// Longer streams are cut here: every byte can be an event.
constexpr int max_events = 1 << 16;

struct Event {
    Heard heard;
    size_t end;  // stream bytes consumed when it was reported
};

struct Reading {
    Event events[max_events];
    int count;
    bool stopped;  // a bad greeting or bad byte ends the conversation
    bool mid_record;
};

void require(bool holds) {
    if (!holds) __builtin_trap();
}

void add(Reading& reading, Heard heard, size_t end) {
    require(reading.count < max_events);
    reading.events[reading.count++] = {heard, end};
}

// The conversation's layout read straight from the whole stream.
void expected_reading(const uint8_t* bytes, size_t size, Reading& reading) {
    reading.count = 0;
    reading.stopped = false;
    reading.mid_record = false;
    size_t at = 0;
    for (size_t k = 0; k < sizeof greeting_bytes; ++k, ++at) {
        if (at == size) {
            reading.mid_record = k > 0;
            return;
        }
        if (bytes[at] != greeting_bytes[k]) {
            add(reading, Heard::bad_greeting, at + 1);
            reading.stopped = true;
            return;
        }
    }
    if (size - at < sizeof(RegistrationRecord)) {
        reading.mid_record = true;
        return;
    }
    at += sizeof(RegistrationRecord);
    add(reading, Heard::registration, at);
    while (at < size) {
        const uint8_t byte = bytes[at++];
        if (byte == state_request_byte) {
            add(reading, Heard::state_request, at);
        } else if (byte == command_marker_byte) {
            if (size - at < sizeof(CommandRecord)) {
                reading.mid_record = true;
                return;
            }
            at += sizeof(CommandRecord);
            add(reading, Heard::command, at);
        } else {
            add(reading, Heard::bad_byte, at);
            reading.stopped = true;
            return;
        }
    }
}

std::string hex_of(const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        append_hex_byte(text, bytes[i]);
    }
    return text;
}

// Code points in a slot as slot_text should read them: up to the terminator, a high surrogate
// followed by a low one counting once.
size_t code_points(const char16_t* slot, int units) {
    size_t n = 0;
    for (int i = 0; i < units && slot[i] != u'\0'; ++i, ++n) {
        if (slot[i] >= 0xD800 && slot[i] < 0xDC00 && i + 1 < units && slot[i + 1] >= 0xDC00 &&
            slot[i + 1] < 0xE000)
            ++i;
    }
    return n;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF, no NUL);
// returns the number of code points, or -1.
long utf8_code_points(const std::string& text) {
    long n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        int more = 0;
        uint32_t c = 0;
        if (lead == 0) return -1;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            more = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            more = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            more = 3;
            c = lead & 0x07;
        } else {
            return -1;
        }
        if (text.size() - i <= static_cast<size_t>(more)) return -1;
        for (int k = 1; k <= more; ++k) {
            const uint8_t next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return -1;
            c = (c << 6) | (next & 0x3F);
        }
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return -1;
        i += static_cast<size_t>(more) + 1;
    }
    return n;
}

void check_slot(const char16_t* slot, int units) {
    const std::string text = slot_text(slot, units);
    require(utf8_code_points(text) == static_cast<long>(code_points(slot, units)));
}

// What the host looks at once something is heard: the record, the text slots, the last bytes.
void check_heard(const Conversation& talk, Heard heard, const uint8_t* stream, size_t end) {
    if (heard == Heard::registration) {
        const RegistrationRecord record = heard_registration(talk);
        require(std::memcmp(&record, stream + end - sizeof record, sizeof record) == 0);
        check_slot(record.team_name, 20);
        for (const auto& name : record.hero_names) check_slot(name, 20);
        check_slot(record.contact, 40);
    } else if (heard == Heard::command) {
        const CommandRecord command = heard_command(talk);
        require(std::memcmp(&command, stream + end - sizeof command, sizeof command) == 0);
    } else if (heard == Heard::bad_greeting || heard == Heard::bad_byte) {
        require(talk.offending == stream[end - 1]);
    }
    require(talk.received == static_cast<int64_t>(end));
    const size_t kept = end < last_bytes_kept ? end : last_bytes_kept;
    require(last_bytes_hex(talk) == hex_of(stream + end - kept, kept));
}

// Feeds the stream in pieces as the runner does: each piece until it is used up, stopping at
// a bad greeting or bad byte.
template <typename PieceSize>
void read_in_pieces(const uint8_t* stream, size_t size, PieceSize piece_size, Reading& reading) {
    reading.count = 0;
    reading.stopped = false;
    Conversation talk = start_conversation();
    size_t at = 0;
    for (int piece = 0; at < size; ++piece) {
        Heard heard;
        require(listen(talk, stream + at, 0, heard) == 0 && heard == Heard::nothing);
        const size_t end = at + piece_size(piece) < size ? at + piece_size(piece) : size;
        while (at < end) {
            const size_t given = end - at;
            const size_t used = listen(talk, stream + at, given, heard);
            require(used >= 1 && used <= given);
            require(heard != Heard::nothing || used == given);
            at += used;
            if (heard == Heard::nothing) continue;
            add(reading, heard, at);
            check_heard(talk, heard, stream, at);
            if (heard == Heard::bad_greeting || heard == Heard::bad_byte) {
                reading.stopped = true;
                return;
            }
        }
    }
    reading.mid_record = is_mid_record(talk);
    require(talk.received == static_cast<int64_t>(size));
    const size_t kept = size < last_bytes_kept ? size : last_bytes_kept;
    require(last_bytes_hex(talk) == hex_of(stream + size - kept, kept));
}

void require_same(const Reading& a, const Reading& b) {
    require(a.count == b.count && a.stopped == b.stopped);
    if (!a.stopped) require(a.mid_record == b.mid_record);
    for (int i = 0; i < a.count; ++i)
        require(a.events[i].heard == b.events[i].heard && a.events[i].end == b.events[i].end);
}

Reading expected, pieces, whole, bytewise;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t pattern_size = 4;
    if (size < pattern_size) return 0;
    const uint8_t* pattern = data;
    const uint8_t* stream = data + pattern_size;
    const size_t stream_size =
        size - pattern_size < max_events ? size - pattern_size : size_t{max_events};

    expected_reading(stream, stream_size, expected);
    read_in_pieces(
        stream, stream_size, [&](int piece) { return pattern[piece % pattern_size] + size_t{1}; },
        pieces);
    read_in_pieces(
        stream, stream_size, [&](int) { return stream_size; }, whole);
    read_in_pieces(
        stream, stream_size, [](int) { return size_t{1}; }, bytewise);
    require_same(expected, pieces);
    require_same(expected, whole);
    require_same(expected, bytewise);
    return 0;
}
