/*
 * Appends single JSON values to the caller's string and adds no separators; the caller writes
 * commas and brackets. Numbers go through std::to_chars, so the text does not depend on locale.
 */
#include "host/json_text.h"

#include <charconv>
#include <cmath>

void append_json_number(std::string& out, double value) {
    if (!std::isfinite(value)) {  // JSON has no NaN or infinity
        out += "null";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars with no format writes the shortest text that reads back to the same double, so 0.6
    // appears as 0.6.
    out.append(buffer, result.ptr);
}

void append_json_int(std::string& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_json_string(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_json_point(std::string& out, Vec2 p) {
    out += '[';
    append_json_number(out, p.x);
    out += ',';
    append_json_number(out, p.y);
    out += ']';
}

void append_json_bool(std::string& out, bool value) {
    out += value ? "true" : "false";
}
