// Any bytes as JSON text, read as the tools read a replay's header. Whatever it accepts must
// write back to text that reads to the same value, with each object's keys distinct; whatever
// it refuses must say why. Checking without keeping the value must agree, problem and all.
// Any difference traps.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

void write_value(std::string& out, const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::null:
            out += "null";
            break;
        case JsonValue::Kind::boolean:
            append_json_bool(out, value.boolean);
            break;
        case JsonValue::Kind::number:
            out += value.text;
            break;
        case JsonValue::Kind::string:
            append_json_string(out, value.text);
            break;
        case JsonValue::Kind::array:
        case JsonValue::Kind::object: {
            const bool object = value.kind == JsonValue::Kind::object;
            require(!object || value.keys.size() == value.items.size());
            require(std::set<std::string>(value.keys.begin(), value.keys.end()).size() ==
                    value.keys.size());
            out += object ? '{' : '[';
            for (size_t k = 0; k < value.items.size(); ++k) {
                if (k > 0) out += ',';
                if (object) {
                    append_json_string(out, value.keys[k]);
                    out += ':';
                }
                write_value(out, value.items[k]);
            }
            out += object ? '}' : ']';
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    JsonValue value;
    std::string problem;
    const bool read = read_json(text, value, problem);
    std::string checked;
    require(check_json(text, checked) == read && checked == problem);
    if (!read) {
        require(!problem.empty());
        return 0;
    }
    std::string written;
    write_value(written, value);
    JsonValue again;
    require(read_json(written, again, problem));
    std::string rewritten;
    write_value(rewritten, again);
    require(rewritten == written);
    return 0;
}
