// Think times as the match summary and the tables of a series or a tournament print them: per
// seat or agent, the turns timed, the median, the 99th percentile and the largest time, and
// the turns over 80 % of the deadline. The median and the 99th percentile are read from the
// buckets (host/stats/turn_times.h), so one run and its shards tallied give the same figures.
#pragma once

#include <cstdint>
#include <string>

#include "host/stats/turn_times.h"

// The heads of the columns, after a first column `name_width` wide that holds `title`.
std::string think_time_heads(const std::string& title, int name_width);
// A row of the figures in milliseconds, after `name` (already made safe for a terminal).
std::string think_time_row(const std::string& name, int name_width, const TurnTimes& times);
struct JsonObject;
// The figures as fields of an object, in microseconds: turns, median_us, p99_us, max_us and
// over_80.
void add_think_time_fields(JsonObject& object, const TurnTimes& times);
// The same as an object of their own.
void append_json_think_time(std::string& out, const TurnTimes& times);
