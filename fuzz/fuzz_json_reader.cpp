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

// An object has a key for each of its values, each key once, all the way down.
void require_keys(const JsonValue& value) {
    if (value.kind == JsonValue::Kind::object) {
        require(value.keys.size() == value.items.size());
        require(std::set<std::string>(value.keys.begin(), value.keys.end()).size() ==
                value.keys.size());
    }
    for (const JsonValue& item : value.items) require_keys(item);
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
    require_keys(value);
    std::string written;
    append_json_value(written, value);
    JsonValue again;
    require(read_json(written, again, problem));
    std::string rewritten;
    append_json_value(rewritten, again);
    require(rewritten == written);
    return 0;
}
