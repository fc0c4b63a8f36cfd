// The agents' drawings thinned to keep a page within its budget: the last ticks' drawings go
// first, the rest of the replay keeps its bytes, and each thinned line says what it lost.
#include "viewer/page_drawings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "json/json_reader.h"

namespace {

// A drawings line as the host writes it (UTF-8 as it is, quotes escaped), `count` drawings
// from tick `first` on, two a tick.
std::string drawings_line(int seat, int first, int count) {
    std::string line = "{\"type\":\"drawings\",\"seat\":";
    line += std::to_string(seat);
    line += ",\"kept\":";
    line += std::to_string(count);
    line += ",\"refused\":0,\"malformed\":0,\"dropped\":0,\"drawings\":[";
    for (int k = 0; k < count; ++k) {
        if (k > 0) line += ',';
        line += '[';
        line += std::to_string(first + k / 2);  // two a tick
        line += ",\"circle\",\"red\",1.5,-2e-7,";
        line += std::to_string(k);
        line += ",\"n\xC3\xA9 \\\"";
        line += std::to_string(k);
        line += "\\\"\"]";
    }
    line += "]}";
    return line;
}

const std::string head = "{\"type\":\"header\",\"teams\":[]}\n{\"type\":\"tick\",\"tick\":0}\n";
const std::string think = "{\"type\":\"think\",\"seat\":1,\"times\":[[0,5]]}\n";
const std::string tail = "{\"type\":\"result\",\"ticks_played\":1}\n";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Thinned {
    int64_t dropped;
    std::vector<int64_t> ticks;
    JsonValue value;
};

Thinned read_line(const std::string& line) {
    Thinned t{0, {}, {}};
    std::string problem;
    EXPECT_TRUE(read_json(line, t.value, problem)) << problem;
    for (const JsonValue& d : t.value.find("drawings")->items)
        t.ticks.push_back(std::stoll(d.items[0].text));
    if (const JsonValue* note = t.value.find("thinned")) {
        t.dropped = std::stoll(note->find("dropped")->text);
        EXPECT_EQ(note->find("budget_mb")->text, "3");
    }
    return t;
}

}  // namespace

// Both seats lose their latest drawings first, until the replay fits; the other lines stand.
TEST(PageDrawings, TheLastDrawingsGoUntilTheReplayFits) {
    const std::string seat0 = drawings_line(0, 0, 400);
    const std::string seat1 = drawings_line(1, 50, 400);
    const std::string replay = head + think + seat0 + "\n" + seat1 + "\n" + tail;
    for (const int64_t cut : {int64_t{1}, int64_t{5000}, int64_t{30000}}) {
        SCOPED_TRACE(cut);
        std::string fitted = replay;
        const int64_t most = static_cast<int64_t>(replay.size()) - cut;
        DrawingsLeftOut left_out{};
        ASSERT_TRUE(fit_drawings(fitted, most, 3, left_out));
        EXPECT_LE(static_cast<int64_t>(fitted.size()), most);
        const std::vector<std::string> lines = lines_of(fitted);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n", head + think);
        EXPECT_EQ(lines[5] + "\n", tail);
        const Thinned a = read_line(lines[3]);
        const Thinned b = read_line(lines[4]);
        EXPECT_EQ(a.dropped, left_out.dropped[0]);
        EXPECT_EQ(b.dropped, left_out.dropped[1]);
        EXPECT_EQ(a.ticks.size() + static_cast<size_t>(a.dropped), 400u);
        EXPECT_EQ(b.ticks.size() + static_cast<size_t>(b.dropped), 400u);
        EXPECT_GT(a.dropped + b.dropped, 0);
        // What is kept comes before what went, over both seats: the kept ticks run from the
        // start of each line, and end no later than the earliest tick dropped.
        const auto first_dropped = [](const Thinned& t, int first) {
            return t.dropped == 0 ? int64_t{1} << 40
                                  : first + static_cast<int64_t>(t.ticks.size()) / 2;
        };
        const int64_t earliest = std::min(first_dropped(a, 0), first_dropped(b, 50));
        for (const Thinned* t : {&a, &b})
            for (const int64_t tick : t->ticks) EXPECT_LE(tick, earliest);
        // The drawings kept are as they were: the line's first ones, read back the same.
        const std::string kept_a = lines[3].substr(lines[3].find("\"drawings\":[") + 12);
        const std::string original = seat0.substr(seat0.find("\"drawings\":[") + 12);
        const size_t kept_bytes = kept_a.find("]]") + 1;  // up to the end of the last one kept
        EXPECT_TRUE(kept_a.substr(0, kept_bytes) == original.substr(0, kept_bytes));
        EXPECT_EQ(a.value.find("seat")->text, "0");
        EXPECT_EQ(a.value.find("kept")->text, "400");  // the host's count, as it was
    }
}

TEST(PageDrawings, AReplayThatFitsOrCannotFitIsLeftAlone) {
    const std::string replay = head + drawings_line(1, 0, 100) + "\n" + tail;
    DrawingsLeftOut left_out{};
    std::string fits = replay;
    EXPECT_TRUE(fit_drawings(fits, static_cast<int64_t>(replay.size()), 3, left_out));
    EXPECT_EQ(fits, replay);
    EXPECT_EQ(left_out.dropped[1], 0);
    // Without any drawing it would still be too long.
    std::string too_long = replay;
    EXPECT_FALSE(
        fit_drawings(too_long, static_cast<int64_t>(head.size() + tail.size()) - 1, 3, left_out));
    EXPECT_EQ(too_long, replay);
    // A line that is not the host's, damaged or not of this form, is no drawings to thin.
    for (const std::string& other :
         {std::string("{\"type\":\"drawings\",\"seat\":1,\"drawings\":[[1,\"point\""),
          std::string("{\"type\":\"drawings\",\"seat\":2,\"drawings\":[[1]]}"),
          std::string("{\"seat\":1,\"type\":\"drawings\",\"drawings\":[[1]]}")}) {
        std::string text = head + other + "\n" + tail;
        EXPECT_FALSE(fit_drawings(text, static_cast<int64_t>(text.size()) - 1, 3, left_out))
            << other;
        EXPECT_EQ(text, head + other + "\n" + tail);
    }
}
