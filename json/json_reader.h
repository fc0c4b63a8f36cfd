// Reading JSON text into a small tree: for the tools that read back what the host wrote.
// Strict (RFC 8259): UTF-8 throughout, and each key at most once per object. Bounded in
// depth, and safe on any bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    std::string text;               // a string's decoded UTF-8, or a number as written
    std::vector<JsonValue> items;   // an array's items, or an object's values
    std::vector<std::string> keys;  // an object's keys, one per value, in the order written

    // An object's value for `key`, or null.
    const JsonValue* find(std::string_view key) const;
};

// Values nested deeper than this are refused, so that no input can exhaust the stack.
constexpr int json_max_depth = 64;

// Parses `text`, which must hold one JSON value and nothing but white space around it.
// False, with what is wrong and where in `problem`, for anything else.
bool read_json(std::string_view text, JsonValue& value, std::string& problem);

// Whether read_json would read `text`, with the same problem when not; the values are
// dropped as they are read, so that text passed on whole is checked in little memory.
bool check_json(std::string_view text, std::string& problem);
