// UTF-8 read strictly and written, and the characters that must never reach a terminal as
// they stand. Names, labels and outcomes come from agents and from files other people made:
// whatever prints or stores them decides here what is a character and what is not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One character at `at`: its code point and how many bytes it takes, or a length of 0 when
// the byte there starts no valid character (a stray continuation byte, a truncated or
// overlong sequence, a surrogate or a value past U+10FFFF).
struct Utf8Char {
    char32_t code;
    int length;
};
Utf8Char read_utf8_char(std::string_view bytes, std::size_t at);

// Appends one code point as UTF-8; `code` is at most U+10FFFF and not a surrogate.
void append_utf8(std::string& out, char32_t code);

// The C0 controls, DEL and the C1 controls: they move the cursor, clear or retitle a
// terminal, or start such a sequence.
bool is_control_char(char32_t code);

// The bidirectional embeddings, overrides and isolates: they reorder the text that follows.
bool is_bidi_control(char32_t code);

// Whether the bytes are valid UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);
