/*
 * Formats a seat's or agent's think-time figures two ways: as fixed-width text, a heads line and
 * rows whose column widths match, and as JSON fields. Text rows show milliseconds with two
 * decimals, while the JSON keeps whole microseconds. add_think_time_fields writes into an object
 * the caller has opened; append_json_think_time opens and closes its own object around the same
 * fields.
 */
#include "host/match/think_report.h"

#include "host/match/think_time.h"
#include "json/json_writer.h"
#include "text/text_format.h"

namespace {

// Microseconds to milliseconds, keeping the fraction: 1500 becomes 1.5.
double ms(int64_t us) {
    return static_cast<double>(us) / 1000.0;
}

// Pads with spaces up to `width`; text already that long or longer comes back whole, not cut, so a
// long name pushes its row's columns right.
std::string padded(const std::string& text, int width) {
    const size_t w = static_cast<size_t>(width);
    return text.size() >= w ? text : text + std::string(w - text.size(), ' ');
}

}  // namespace

std::string think_time_heads(const std::string& title, int name_width) {
    // The widths 7 and 9 match the row's number formats so heads sit over their columns; the last
    // head carries the limit, as in "over 80 %".
    return padded(title, name_width) + text_format(" %7s %9s %9s %9s  over %lld %%\n", "turns",
                                                   "median", "99 %", "max",
                                                   static_cast<long long>(think_limit_percent));
}

std::string think_time_row(const std::string& name, int name_width, const TurnTimes& times) {
    return padded(name, name_width) +
           text_format(" %7lld %9.2f %9.2f %9.2f  %9lld\n", static_cast<long long>(times.turns),
                       ms(turn_time_median(times)), ms(turn_time_p99(times)), ms(times.largest_us),
                       static_cast<long long>(times.over_limit));
}

void add_think_time_fields(JsonObject& object, const TurnTimes& times) {
    append_json_int(json_field(object, "turns"), times.turns);
    append_json_int(json_field(object, "median_us"), turn_time_median(times));
    append_json_int(json_field(object, "p99_us"), turn_time_p99(times));
    append_json_int(json_field(object, "max_us"), times.largest_us);
    append_json_int(json_field(object, "over_80"), times.over_limit);
}

void append_json_think_time(std::string& out, const TurnTimes& times) {
    JsonObject figures = begin_json_object(out);
    add_think_time_fields(figures, times);
    end_json_object(figures);
}
