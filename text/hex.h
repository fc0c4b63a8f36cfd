// Bytes as lower-case hexadecimal, as every file of ours writes them (hashes, escapes, the
// last bytes an agent sent).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends the byte's two digits.
void append_hex_byte(std::string& out, uint8_t byte);

// Whether `text` is all lower-case hexadecimal digits (and not empty).
bool is_lower_hex(std::string_view text);
