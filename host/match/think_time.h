// How long an agent thinks: for each command, the time from the state it answers to its
// arrival, on the host's monotonic clock. A command answers the latest state sent to its seat
// before it arrived, late or not; a tick sent again (poll pacing) is timed from the first
// time it was sent; a command with no new state to answer is not timed. Pure: the runner
// tells it when a state went out and a command came in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/stats/turn_times.h"

// A turn over this share of the deadline is counted apart: an agent that often comes this
// close will miss now and then on a busier machine.
constexpr int64_t think_limit_percent = 80;

struct TickTime {
    int32_t tick;  // of the state answered
    int64_t us;
};

struct ThinkClock {
    int64_t deadline_us;
    int32_t latest_tick;     // the latest state sent, -1 before the first
    int64_t latest_sent_us;  // when that tick's state was first sent
    bool latest_answered;
    std::vector<bool> sent;       // by tick: its state was sent to this seat
    std::vector<TickTime> times;  // in the order the commands came
    TurnTimes totals;
};

// A seat's clock for a match of `ticks` ticks of `turn_ms` each; it holds room for a time
// per tick from the start.
ThinkClock start_think_clock(int32_t ticks, int32_t turn_ms);
void note_state_sent(ThinkClock& clock, int32_t tick, int64_t now_us);
void note_command_taken(ThinkClock& clock, int64_t now_us);
// Whether the state of `tick` was sent to this seat.
bool was_sent(const ThinkClock& clock, int32_t tick);

// The replay's line of the seat's times, outside the hash (docs/replay-format.md).
std::string think_line(int seat, const ThinkClock& clock);
