/*
 * Times each seat's answers. The runner calls note_state_sent as each state goes out and
 * note_command_taken as each command comes in. The first command after a new tick is timed from
 * that tick's first send. Each time is kept twice: in `times` with its tick, and folded into
 * `totals` against the limit share of the deadline. think_line writes both out for the replay.
 */
#include "host/match/think_time.h"

#include "host/match/think_report.h"
#include "json/json_writer.h"

ThinkClock start_think_clock(int32_t ticks, int32_t turn_ms) {
    ThinkClock clock{};
    clock.deadline_us = int64_t{turn_ms} * 1000;
    clock.latest_tick = -1;
    // A zero or negative tick count leaves `sent` empty, so was_sent is false for every tick.
    clock.sent.assign(static_cast<size_t>(ticks > 0 ? ticks : 0), false);
    clock.times.reserve(static_cast<size_t>(ticks > 0 ? ticks : 0));
    return clock;
}

void note_state_sent(ThinkClock& clock, int32_t tick, int64_t now_us) {
    // Ticks outside the match's range are not marked, but they still become the latest tick below.
    if (tick >= 0 && static_cast<size_t>(tick) < clock.sent.size()) clock.sent[tick] = true;
    // The world's ticks only go forward: the same tick again is a repeat, timed from its first.
    if (tick == clock.latest_tick) return;
    clock.latest_tick = tick;
    clock.latest_sent_us = now_us;
    clock.latest_answered = false;
}

void note_command_taken(ThinkClock& clock, int64_t now_us) {
    // A command before any state, or a second command for the same state, is not timed.
    if (clock.latest_tick < 0 || clock.latest_answered) return;
    clock.latest_answered = true;
    const int64_t us = now_us - clock.latest_sent_us;
    clock.times.push_back(TickTime{clock.latest_tick, us});
    // The limit is the deadline's share in microseconds: a turn of 100 ms is 100000 us, so turns
    // over 80000 us count as over.
    add_turn_time(clock.totals, us, clock.deadline_us * think_limit_percent / 100);
}

bool was_sent(const ThinkClock& clock, int32_t tick) {
    return tick >= 0 && static_cast<size_t>(tick) < clock.sent.size() && clock.sent[tick];
}

std::string think_line(int seat, const ThinkClock& clock) {
    std::string line;
    line.reserve(64 + clock.times.size() * 16);
    JsonObject entry = begin_json_object(line);
    append_json_string(json_field(entry, "type"), "think");
    append_json_int(json_field(entry, "seat"), seat);
    append_json_int(json_field(entry, "deadline_us"), clock.deadline_us);
    append_json_think_time(json_field(entry, "figures"), clock.totals);
    // One [tick, us] pair per timed command, in the order the commands came.
    JsonArray times = begin_json_array(json_field(entry, "times"));
    for (const TickTime& time : clock.times) {
        JsonArray pair = begin_json_array(json_item(times));
        append_json_int(json_item(pair), time.tick);
        append_json_int(json_item(pair), time.us);
        end_json_array(pair);
    }
    end_json_array(times);
    end_json_object(entry);
    return line;
}
