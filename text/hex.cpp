/*
 * Writes bytes as lower-case hex digits and recognises text made only of such digits.
 */
#include "text/hex.h"

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

void append_hex_byte(std::string& out, uint8_t byte) {
    // The high nibble comes first, so 0xA7 appends "a7".
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 15];
}

bool is_lower_hex(std::string_view text) {
    return !text.empty() && text.find_first_not_of(hex_digits) == std::string_view::npos;
}
