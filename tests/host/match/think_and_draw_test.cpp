// An agent that thinks long at chosen ticks and draws at the others, played whole: its times
// and drawings in the replay at their ticks, its figures in the summary, and a series' figures
// equal to the tally of its results.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "host/match/summary.h"
#include "json/json_reader.h"
#include "tests/host/match/match_helpers.h"

namespace {

// The fake thinks 20 ms over every 50th tick and draws at the others (fake_agent.cpp).
constexpr int32_t slow_every = 50;
constexpr int64_t slow_us = 20000;

const std::string thinker = fake_agent("thinks_and_draws");

// The replay's lines by type; the tick lines by tick.
struct ReplayLines {
    std::map<int32_t, JsonValue> ticks;
    JsonValue think[seat_count];
    JsonValue drawings[seat_count];
    bool has_drawings[seat_count] = {};
};

ReplayLines read_replay(const std::string& path) {
    ReplayLines replay;
    std::istringstream lines(read_file(path));
    for (std::string line; std::getline(lines, line);) {
        JsonValue value;
        std::string problem;
        EXPECT_TRUE(read_json(line, value, problem)) << problem;
        const std::string type = value.find("type")->text;
        if (type == "tick") {
            replay.ticks[std::stoi(value.find("tick")->text)] = value;
        } else if (type == "think" || type == "drawings") {
            const int seat = std::stoi(value.find("seat")->text);
            if (type == "think") {
                replay.think[seat] = value;
            } else {
                replay.drawings[seat] = value;
                replay.has_drawings[seat] = true;
            }
        }
    }
    return replay;
}

double number(const JsonValue& value) {
    return std::stod(value.text);
}

// Where hero 0 of `seat` stood in the state of `tick`: after the tick before it.
std::pair<double, double> hero0_in_state(const ReplayLines& replay, int seat, int32_t tick) {
    const JsonValue& pos =
        replay.ticks.at(tick - 1).find("teams")->items[seat].find("heroes")->items[0].find(
            "pos")[0];
    return {number(pos.items[0]), number(pos.items[1])};
}

// The summary's think times of the fake's label in a series' or a tally's JSON.
std::string think_json(const std::string& json) {
    const size_t from = json.find("\"think_time\":[");
    const size_t to = json.find(",\"table\":", from);
    return from == std::string::npos || to == std::string::npos ? "" : json.substr(from, to - from);
}

// The heads of the think times and their two rows.
std::string think_block(const std::string& text) {
    size_t end = text.find("think time (ms)");
    const size_t from = end;
    for (int line = 0; line < 3 && end != std::string::npos; ++line) end = text.find('\n', end + 1);
    return end == std::string::npos ? "" : text.substr(from, end - from);
}

}  // namespace

// The slow ticks are timed at 20 ms or more each, at exactly those ticks; every other tick
// has its circle and its text, where the agent put them; the bad lines are counted.
TEST(ThinkAndDraw, TimesAndDrawingsAreInTheReplayAtTheirTicks) {
    const int32_t ticks = 300;
    const MatchSettings settings =
        match_settings(TAMO_HOMING_AGENT, thinker, "think_draw", ticks, unmissed_turn_ms);
    const MatchReport report = play(settings);
    const TeamReport& fake = report.teams[1];
    ASSERT_EQ(fake.outcome, Outcome::played) << fake.detail;
    EXPECT_EQ(fake.think.turns, ticks);
    EXPECT_GE(fake.think.largest_us, slow_us);
    // Six slow ticks of 300 are more than the slowest 1 %.
    EXPECT_GE(turn_time_p99(fake.think), slow_us);
    EXPECT_LT(turn_time_median(fake.think), slow_us);

    const ReplayLines replay = read_replay(report.replay_path);
    const JsonValue& times = *replay.think[1].find("times");
    ASSERT_EQ(times.items.size(), static_cast<size_t>(ticks));
    for (int32_t tick = 0; tick < ticks; ++tick) {
        const JsonValue& time = times.items[static_cast<size_t>(tick)];
        ASSERT_EQ(std::stoi(time.items[0].text), tick);
        if (tick % slow_every == 0) {
            EXPECT_GE(std::stoll(time.items[1].text), slow_us) << tick;
        }
    }
    EXPECT_EQ(replay.think[1].find("deadline_us")->text, std::to_string(unmissed_turn_ms * 1000));
    EXPECT_EQ(replay.think[1].find("figures")->find("p99_us")->text,
              std::to_string(turn_time_p99(fake.think)));
    EXPECT_EQ(std::stoll(replay.think[0].find("figures")->find("turns")->text), ticks);

    EXPECT_FALSE(replay.has_drawings[0]) << "our editions draw nothing";
    ASSERT_TRUE(replay.has_drawings[1]);
    const JsonValue& drawn = replay.drawings[1];
    const int32_t drawing_ticks = ticks - ticks / slow_every;
    EXPECT_EQ(drawn.find("kept")->text, std::to_string(2 * drawing_ticks));
    EXPECT_EQ(drawn.find("refused")->text, "1");
    EXPECT_EQ(drawn.find("malformed")->text, "1");
    EXPECT_EQ(drawn.find("dropped")->text, "0");
    std::map<int32_t, int> circles;
    std::map<int32_t, int> texts;
    for (const JsonValue& d : drawn.find("drawings")->items) {
        const int32_t tick = std::stoi(d.items[0].text);
        ASSERT_NE(tick % slow_every, 0) << "a drawing at a slow tick";
        if (d.items[1].text == "circle") {
            ++circles[tick];
            EXPECT_EQ(d.items[2].text, "green");
            const auto [x, y] = hero0_in_state(replay, 1, tick);
            EXPECT_NEAR(number(d.items[3]), x, 0.01) << tick;
            EXPECT_NEAR(number(d.items[4]), y, 0.01) << tick;
            EXPECT_EQ(d.items[5].text, "150");
            EXPECT_EQ(d.items[6].text, "hero 0");
        } else {
            ++texts[tick];
            EXPECT_EQ(d.items[1].text, "text");
            EXPECT_EQ(d.items[5].text, "tick " + std::to_string(tick) + " <b>\xC3\xA9</b>");
        }
    }
    EXPECT_EQ(circles.size(), static_cast<size_t>(drawing_ticks));
    EXPECT_EQ(texts.size(), static_cast<size_t>(drawing_ticks));
    for (const auto& [tick, count] : circles) EXPECT_EQ(count, 1) << tick;

    const std::string summary = summary_text(report);
    EXPECT_NE(summary.find("seat 1 drawings: 588 kept, 1 for ticks not sent, 1 malformed, 0 past "
                           "the limits\n"),
              std::string::npos)
        << summary;
    // The standard error file keeps the lines as the agent wrote them.
    EXPECT_NE(read_file(fake.stderr_path).find("tamo-draw 1 circle green "), std::string::npos);
    fs::remove_all(settings.out_dir);
}

// With a 24 ms deadline, 20 ms is past 80 % of it: each slow tick counts, answered late or not.
TEST(ThinkAndDraw, TurnsPastEightyPercentOfTheDeadlineAreCounted) {
    const MatchSettings settings =
        match_settings(TAMO_HOMING_AGENT, thinker, "think_over", 150, 24);
    const MatchReport report = play(settings);
    EXPECT_GE(report.teams[1].think.over_limit, 3);
    EXPECT_NE(summary_json(report).find("\"over_80\":" +
                                        std::to_string(report.teams[1].think.over_limit)),
              std::string::npos);
    fs::remove_all(settings.out_dir);
}

// A series' figures are those of the tally of its results, in JSON and in text.
TEST(ThinkAndDraw, ASeriesAndTheTallyOfItsResultsGiveTheSameFigures) {
    const std::string dir = fresh_dir("think_series");
    fs::create_directories(dir);
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const std::string turn_ms = std::to_string(unmissed_turn_ms);
    for (const bool json : {true, false}) {
        const std::string series = dir + (json ? "/json" : "/text");
        std::vector<const char*> args = {
            "--agent1", thinker.c_str(), "--name1",     "thinker",       "--games", "2",
            "--ticks",  "200",           "--turn-ms",   turn_ms.c_str(), "--jobs",  "1",
            "--quiet",  "--out",         series.c_str()};
        if (json) args.push_back("--json");
        ASSERT_EQ(run_program(TAMO_MATCH, args, out, err), 0) << read_output(err);
        const std::string played = read_output(out);
        const std::string results = series + "/results.jsonl";
        std::vector<const char*> tally = {"--tally", results.c_str()};
        if (json) tally.push_back("--json");
        ASSERT_EQ(run_program(TAMO_MATCH, tally, out, err), 0) << read_output(err);
        const std::string tallied = read_output(out);
        const std::string figures = json ? think_json(played) : think_block(played);
        ASSERT_FALSE(figures.empty()) << played;
        EXPECT_EQ(figures, json ? think_json(tallied) : think_block(tallied)) << tallied;
        if (json) {
            // 400 turns of the thinker, 8 of them slow: its 99th percentile is a slow one.
            const size_t at = figures.find("{\"agent\":\"thinker\",\"games\":2,\"turns\":400,");
            ASSERT_NE(at, std::string::npos) << figures;
            const size_t p99 = figures.find("\"p99_us\":", at) + 9;
            EXPECT_GE(std::stoll(figures.substr(p99)), slow_us) << figures;
        }
    }
    fs::remove_all(dir);
}
