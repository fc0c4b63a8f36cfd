/*
 * Reads a replay's JSON values back in the exact form the writer produces. Whole numbers must
 * parse completely and fall within bounds, and reals must be finite and parse completely, so a
 * value is recovered bit for bit. Points and arrays must have exactly the expected counts. Every
 * reader returns false and leaves its output untouched on any mismatch, so a caller can stop at
 * the first false.
 */
#include "host/match/replay_values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A null pointer counts as the wrong kind, so a missing field fails like a mistyped one.
bool is(const JsonValue* value, JsonValue::Kind kind) {
    return value != nullptr && value->kind == kind;
}

template <typename T>
bool parse_whole(const std::string& text, T& number) {
    // The whole text must be consumed, so "1.0", "1e3" or trailing text fail. std::from_chars
    // takes no leading '+', and no '-' for an unsigned type.
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, number);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

}  // namespace

const JsonValue* array_item(const JsonValue* array, size_t k, size_t count) {
    // The size check means an array with one item too many or too few gives null for every k.
    if (!is(array, JsonValue::Kind::array) || array->items.size() != count || k >= count)
        return nullptr;
    return &array->items[k];
}

bool read_whole(const JsonValue* value, int64_t low, int64_t high, int64_t& number) {
    int64_t parsed = 0;
    if (!is(value, JsonValue::Kind::number) || !parse_whole(value->text, parsed) || parsed < low ||
        parsed > high)
        return false;
    number = parsed;
    return true;
}

bool read_int32(const JsonValue* value, int32_t low, int32_t high, int32_t& number) {
    int64_t parsed = 0;
    if (!read_whole(value, low, high, parsed)) return false;
    // The cast is exact, because the bounds are int32_t values.
    number = static_cast<int32_t>(parsed);
    return true;
}

bool read_seed(const JsonValue* value, uint64_t& seed) {
    return is(value, JsonValue::Kind::number) && parse_whole(value->text, seed);
}

bool read_flag(const JsonValue* value, bool& flag) {
    if (!is(value, JsonValue::Kind::boolean)) return false;
    flag = value->boolean;
    return true;
}

bool read_real(const JsonValue* value, bool null_allowed, double& number) {
    if (null_allowed && is(value, JsonValue::Kind::null)) {
        // NaN stands in for the null the writer uses for a value that was not finite.
        number = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    double parsed = 0;
    if (!is(value, JsonValue::Kind::number)) return false;
    const char* end = value->text.data() + value->text.size();
    const auto result = std::from_chars(value->text.data(), end, parsed);
    // std::from_chars reads the shortest round-trip text the writer prints back to the same
    // double. Infinities and out-of-range numbers are refused.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
    number = parsed;
    return true;
}

bool read_point(const JsonValue* value, bool null_allowed, Vec2& point) {
    return is(value, JsonValue::Kind::array) && value->items.size() == 2 &&
           read_real(&value->items[0], null_allowed, point.x) &&
           read_real(&value->items[1], null_allowed, point.y);
}

bool read_points(const JsonValue* value, bool null_allowed, std::span<Vec2> points) {
    if (!is(value, JsonValue::Kind::array) || value->items.size() != points.size()) return false;
    for (size_t k = 0; k < points.size(); ++k) {
        if (!read_point(&value->items[k], null_allowed, points[k])) return false;
    }
    return true;
}

bool read_int32s(const JsonValue* value, std::span<int32_t> numbers) {
    if (!is(value, JsonValue::Kind::array) || value->items.size() != numbers.size()) return false;
    for (size_t k = 0; k < numbers.size(); ++k) {
        if (!read_int32(&value->items[k], INT32_MIN, INT32_MAX, numbers[k])) return false;
    }
    return true;
}

bool parse_hash(const std::string& text, uint64_t& hash) {
    // Only lowercase is accepted, since from_chars in base 16 would also take uppercase digits.
    // Sixteen digits always fit in 64 bits.
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), hash, 16);
    return parsed.ec == std::errc();
}

bool read_hash(const JsonValue* value, uint64_t& hash) {
    return is(value, JsonValue::Kind::string) && parse_hash(value->text, hash);
}
