// Appending JSON values to a string: the one JSON writer of the match host and the tools.
// Numbers use the shortest text that reads back to the same double, so a replay is
// byte-identical wherever the same world produced it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/protocol.h"

void append_json_number(std::string& out, double value);  // null when not finite
void append_json_int(std::string& out, int64_t value);
void append_json_string(std::string& out, const std::string& text);  // UTF-8 in, escaped
void append_json_point(std::string& out, Vec2 p);                    // [x,y]
void append_json_bool(std::string& out, bool value);
void append_json_key(std::string& out, const char* key);                   // "key":
void append_json_ints(std::string& out, std::span<const int32_t> values);  // [a,b,...]
void append_json_points(std::string& out, std::span<const Vec2> points);   // [[x,y],...]

// One Unicode code point as UTF-8.
void append_utf8(std::string& out, uint32_t code_point);

// Two lowercase hex digits, for JSON escapes, byte dumps and hashes.
void append_hex_byte(std::string& out, uint8_t byte);
