#include "host/match/think_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_reader.h"

namespace {

// What the runner tells the clock, in order: a state sent (tick >= 0) or a command taken.
struct Step {
    int32_t tick;  // -1: a command
    int64_t at_us;
};

Step sent(int32_t tick, int64_t at_us) {
    return {tick, at_us};
}

Step command(int64_t at_us) {
    return {-1, at_us};
}

ThinkClock run(const std::vector<Step>& steps, int32_t turn_ms = 50) {
    ThinkClock clock = start_think_clock(100, turn_ms);
    for (const Step& step : steps) {
        if (step.tick >= 0) {
            note_state_sent(clock, step.tick, step.at_us);
        } else {
            note_command_taken(clock, step.at_us);
        }
    }
    return clock;
}

std::vector<std::pair<int32_t, int64_t>> times_of(const ThinkClock& clock) {
    std::vector<std::pair<int32_t, int64_t>> times;
    for (const TickTime& t : clock.times) times.emplace_back(t.tick, t.us);
    return times;
}

}  // namespace

// A command answers the latest state sent before it came, timed from that tick's first
// sending; a late one counts with the tick it answered; one with nothing new to answer is
// not timed.
TEST(ThinkTime, EachCommandIsTimedFromTheStateItAnswers) {
    using Times = std::vector<std::pair<int32_t, int64_t>>;
    const struct {
        const char* what;
        std::vector<Step> steps;
        Times times;
    } cases[] = {
        {"held: each tick once",
         {sent(0, 100), command(150), sent(1, 200), command(260)},
         Times{{0, 50}, {1, 60}}},
        {"polled: a tick sent again is timed from its first sending",
         {sent(5, 1000), sent(5, 1300), sent(5, 1600), command(1700)},
         Times{{5, 700}}},
        {"late: the world moved on, no newer state was sent",
         {sent(7, 0), command(61000)},
         Times{{7, 61000}}},
        {"a second command for the same state",
         {sent(1, 0), command(10), command(20)},
         Times{{1, 10}}},
        {"a command before any state", {command(5), sent(0, 10), command(30)}, Times{{0, 20}}},
        {"a newer state went out before the answer came",
         {sent(1, 0), sent(2, 100), command(150)},
         Times{{2, 50}}},
        {"a repeat after the answer is not a new state",
         {sent(3, 0), command(40), sent(3, 50), command(90)},
         Times{{3, 40}}},
    };
    for (const auto& c : cases) {
        const ThinkClock clock = run(c.steps);
        EXPECT_EQ(times_of(clock), c.times) << c.what;
        EXPECT_EQ(clock.totals.turns, static_cast<int64_t>(c.times.size())) << c.what;
    }
}

// Over 80 % of the deadline (40 ms of 50) is counted apart; the largest is exact.
TEST(ThinkTime, TurnsOverEightyPercentOfTheDeadlineAreCounted) {
    const ThinkClock clock = run({sent(0, 0), command(40000), sent(1, 50000), command(90001),
                                  sent(2, 100000), command(160000)});
    EXPECT_EQ(clock.totals.over_limit, 2);
    EXPECT_EQ(clock.totals.largest_us, 60000);
    EXPECT_EQ(run({sent(0, 0), command(9000)}, 10).totals.over_limit, 1);
}

// The ticks sent to the seat, and no other, are the ones its drawings may name.
TEST(ThinkTime, KnowsWhichTicksWereSent) {
    const ThinkClock clock = run({sent(0, 0), sent(2, 10), sent(2, 20), sent(99, 30)});
    for (int32_t tick : {0, 2, 99}) EXPECT_TRUE(was_sent(clock, tick)) << tick;
    for (int32_t tick : {-1, 1, 3, 98, 100, 1000000}) EXPECT_FALSE(was_sent(clock, tick)) << tick;
}

// The replay's line holds the deadline, the figures and every time with its tick.
TEST(ThinkTime, LineListsTheTimesByTick) {
    const ThinkClock clock = run({sent(0, 0), command(25), sent(1, 50), command(20050)});
    JsonValue line;
    std::string problem;
    ASSERT_TRUE(read_json(think_line(1, clock), line, problem)) << problem;
    EXPECT_EQ(line.find("type")->text, "think");
    EXPECT_EQ(line.find("seat")->text, "1");
    EXPECT_EQ(line.find("deadline_us")->text, "50000");
    const JsonValue* figures = line.find("figures");
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->find("turns")->text, "2");
    EXPECT_EQ(figures->find("max_us")->text, "20000");
    EXPECT_EQ(figures->find("p99_us")->text, "20000");
    EXPECT_EQ(figures->find("median_us")->text, "26");  // 25 is in [22, 26)
    const JsonValue* times = line.find("times");
    ASSERT_NE(times, nullptr);
    ASSERT_EQ(times->items.size(), 2u);
    EXPECT_EQ(times->items[1].items[0].text, "1");
    EXPECT_EQ(times->items[1].items[1].text, "20000");
}
