/*
 * Appends JSON text to a caller's string, never building a tree of its own. Scalars go straight
 * in. JsonObject and JsonArray only remember whether a comma is owed: call begin, then json_field
 * or json_item once per member and write the value into the string it returns, then end.
 * append_json_value writes a reader's tree back by recursing through those same pieces.
 */
#include "json/json_writer.h"

#include <charconv>
#include <cmath>

#include "json/json_reader.h"
#include "text/hex.h"
#include "text/utf8.h"

void append_json_number(std::string& out, double value) {
    if (!std::isfinite(value)) {  // JSON has no NaN or infinity
        out += "null";
        return;
    }
    char buffer[32];
    // With no format or precision given, to_chars writes the shortest text that reads back to the
    // same double; that text is at most 24 characters, so 32 bytes always suffice.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_json_int(std::string& out, int64_t value) {
    // The longest int64 is -9223372036854775808, which is 20 characters, inside the 24.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_json_uint(std::string& out, uint64_t value) {
    // The largest uint64 is 20 digits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Bytes that are not UTF-8 (a team name may be any bytes) become U+FFFD, one for each, so
// that what is written is valid JSON whatever it was given.
void append_json_string(std::string& out, const std::string& text) {
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            append_hex_byte(out, u);
        } else if (u >= 0x80) {
            // A whole valid character is copied unchanged, for example é as its two bytes C3 A9. A
            // length of 0 marks a byte that does not start a valid sequence.
            const int length = read_utf8_char(text, at).length;
            if (length == 0) {
                // Only the one bad byte is replaced and passed over, so scanning picks up again at
                // the very next byte.
                out += "\xEF\xBF\xBD";
                ++at;
                continue;
            }
            out.append(text, at, static_cast<std::size_t>(length));
            at += static_cast<std::size_t>(length);
            continue;
        } else {
            out += c;
        }
        ++at;
    }
    out += '"';
}

void append_json_bool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void append_json_null(std::string& out) {
    out += "null";
}

void append_json_key(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

void append_json_ints(std::string& out, std::span<const int32_t> values) {
    JsonArray array = begin_json_array(out);
    for (const int32_t value : values) append_json_int(json_item(array), value);
    end_json_array(array);
}

void append_json_strings(std::string& out, std::span<const std::string> texts) {
    JsonArray array = begin_json_array(out);
    for (const std::string& text : texts) append_json_string(json_item(array), text);
    end_json_array(array);
}

void append_json_name_or_null(std::string& out, const char* name) {
    if (name == nullptr) {
        append_json_null(out);
    } else {
        append_json_string(out, name);
    }
}

JsonObject begin_json_object(std::string& out) {
    out += '{';
    // has_members starts false, so the first json_field writes no comma.
    return JsonObject{out, false};
}

void end_json_object(JsonObject& object) {
    object.out += '}';
}

// Fields "a" then "b" give {"a":…,"b":…}: the comma goes before the second field and every later
// one.
std::string& json_field(JsonObject& object, const char* key) {
    if (object.has_members) object.out += ',';
    object.has_members = true;
    append_json_key(object.out, key);
    return object.out;
}

JsonArray begin_json_array(std::string& out) {
    out += '[';
    return JsonArray{out, false};
}

void end_json_array(JsonArray& array) {
    array.out += ']';
}

std::string& json_item(JsonArray& array) {
    if (array.has_members) array.out += ',';
    array.has_members = true;
    return array.out;
}

void append_json_value(std::string& out, const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::null:
            append_json_null(out);
            return;
        case JsonValue::Kind::boolean:
            append_json_bool(out, value.boolean);
            return;
        case JsonValue::Kind::number:
            // The reader has already checked this text as a number, so it is copied as written,
            // with no reformatting: 1.50 stays 1.50.
            out += value.text;
            return;
        case JsonValue::Kind::string:
            append_json_string(out, value.text);
            return;
        case JsonValue::Kind::array: {
            JsonArray array = begin_json_array(out);
            for (const JsonValue& item : value.items) append_json_value(json_item(array), item);
            end_json_array(array);
            return;
        }
        case JsonValue::Kind::object:  // keys from elsewhere are escaped like any string
            out += '{';
            // keys[k] names items[k], so the two lists are walked together.
            for (size_t k = 0; k < value.items.size(); ++k) {
                if (k > 0) out += ',';
                append_json_string(out, value.keys[k]);
                out += ':';
                append_json_value(out, value.items[k]);
            }
            out += '}';
            return;
    }
}
