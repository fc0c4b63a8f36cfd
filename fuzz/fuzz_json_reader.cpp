// Any bytes as JSON text, read as the tools read a replay's header. Whatever it accepts must
// write back to text that reads to the same value; whatever it refuses must say why. Any
// difference traps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

// An object has a key for each of its values, all the way down.
void require_keys(const JsonValue& value) {
    require(value.kind != JsonValue::Kind::object || value.keys.size() == value.items.size());
    for (const JsonValue& item : value.items) require_keys(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    JsonValue value;
    std::string problem;
    if (!read_json(text, value, problem)) {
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
