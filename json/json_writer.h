// Appending JSON values to a string: the one JSON writer of the match host and the tools.
// Numbers use the shortest text that reads back to the same double, so a replay is
// byte-identical wherever the same world produced it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

void append_json_number(std::string& out, double value);  // null when not finite
void append_json_int(std::string& out, int64_t value);
void append_json_uint(std::string& out, uint64_t value);             // seeds use all 64 bits
void append_json_string(std::string& out, const std::string& text);  // UTF-8 in, escaped
void append_json_bool(std::string& out, bool value);
void append_json_null(std::string& out);
void append_json_key(std::string& out, const char* key);                         // "key":
void append_json_ints(std::string& out, std::span<const int32_t> values);        // [a,b,...]
void append_json_strings(std::string& out, std::span<const std::string> texts);  // ["a",...]
// A name, or null for none (nullptr).
void append_json_name_or_null(std::string& out, const char* name);

struct JsonValue;
// A value as json_reader read it, written back: numbers as they were written, strings
// escaped anew, objects with their keys in order.
void append_json_value(std::string& out, const JsonValue& value);

// An object or array written member by member: the brackets and the commas between members
// come from here, so a writer says only what it writes. The members are appended to `out`.
struct JsonObject {
    std::string& out;
    bool has_members;
};
struct JsonArray {
    std::string& out;
    bool has_members;
};

JsonObject begin_json_object(std::string& out);  // {
void end_json_object(JsonObject& object);        // }
// The comma before every field but the first, and "key":; returns `out` for the value.
std::string& json_field(JsonObject& object, const char* key);

JsonArray begin_json_array(std::string& out);  // [
void end_json_array(JsonArray& array);         // ]
// The comma before every item but the first; returns `out` for the item.
std::string& json_item(JsonArray& array);
