// The values of a replay's lines read back exactly as the writer wrote them: whole numbers
// within bounds, numbers to the last bit (null for one that was not finite, where the writer
// may write one), points and lists of points. Anything else is refused, so that a stranger's
// replay cannot slip a value past a check.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "json/json_reader.h"
#include "link/protocol.h"

// The k-th item of an array of exactly `count` items; null for anything else.
const JsonValue* array_item(const JsonValue* array, size_t k, size_t count);

bool read_whole(const JsonValue* value, int64_t low, int64_t high, int64_t& number);
bool read_int32(const JsonValue* value, int32_t low, int32_t high, int32_t& number);
// A seed: all 64 bits, which no signed number holds.
bool read_seed(const JsonValue* value, uint64_t& seed);
bool read_flag(const JsonValue* value, bool& flag);
// A number as written; null gives NaN where `null_allowed`.
bool read_real(const JsonValue* value, bool null_allowed, double& number);
// [x, y]; with `null_allowed`, either coordinate may be null (NaN).
bool read_point(const JsonValue* value, bool null_allowed, Vec2& point);
// An array of exactly points.size() points.
bool read_points(const JsonValue* value, bool null_allowed, std::span<Vec2> points);
// An array of exactly numbers.size() whole numbers of int32_t.
bool read_int32s(const JsonValue* value, std::span<int32_t> numbers);
// The 16 hex digits of a replay hash.
bool read_hash(const JsonValue* value, uint64_t& hash);
bool parse_hash(const std::string& text, uint64_t& hash);
