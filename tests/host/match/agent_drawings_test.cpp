#include "host/match/agent_drawings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_reader.h"

namespace {

// A clock of a match of `length` ticks whose seat was sent the given ticks.
ThinkClock sent_ticks(std::vector<int32_t> ticks, int32_t length = 200) {
    ThinkClock clock = start_think_clock(length, 50);
    for (const int32_t tick : ticks) note_state_sent(clock, tick, 0);
    return clock;
}

ThinkClock all_sent(int32_t length = 200) {
    std::vector<int32_t> ticks;
    for (int32_t tick = 0; tick < length; ++tick) ticks.push_back(tick);
    return sent_ticks(ticks, length);
}

AgentDrawings read_all(const std::string& stream, const ThinkClock& clock) {
    AgentDrawings drawings = start_agent_drawings();
    read_agent_errors(drawings, stream, clock);
    finish_agent_drawings(drawings, clock);
    return drawings;
}

std::string text_of(const Drawing& d) {
    return std::string(d.text, d.text_bytes);
}

}  // namespace

// Each shape with its numbers, a colour of the palette and a text that may hold spaces and
// any character but a control.
TEST(AgentDrawings, ReadsEachShape) {
    const struct {
        const char* line;
        int32_t tick;
        DrawShape shape;
        DrawColour colour;
        std::vector<double> numbers;
        const char* text;
    } cases[] = {
        {"tamo-draw 120 circle red 100 -50 30 my target",
         120,
         DrawShape::circle,
         DrawColour::red,
         {100, -50, 30},
         "my target"},
        {"tamo-draw 0 point white -0.5 1e+06",
         0,
         DrawShape::point,
         DrawColour::white,
         {-0.5, 1e6},
         ""},
        {"tamo-draw 7 line cyan 1.25 2 -3E2 4.0 path  with  spaces",
         7,
         DrawShape::line,
         DrawColour::cyan,
         {1.25, 2, -300, 4},
         "path  with  spaces"},
        {"tamo-draw 2147483647 text purple 0 300 \xC3\xA9t\xC3\xA9 <b>",
         2147483647,
         DrawShape::text,
         DrawColour::purple,
         {0, 300},
         "\xC3\xA9t\xC3\xA9 <b>"},
        {"tamo-draw 9 circle orange 1 2 0 zero radius",
         9,
         DrawShape::circle,
         DrawColour::orange,
         {1, 2, 0},
         "zero radius"},
    };
    for (const auto& c : cases) {
        Drawing d{};
        ASSERT_EQ(read_drawing_line(c.line, d), DrawingRead::drawing) << c.line;
        EXPECT_EQ(d.tick, c.tick) << c.line;
        EXPECT_EQ(d.shape, c.shape) << c.line;
        EXPECT_EQ(d.colour, c.colour) << c.line;
        ASSERT_EQ(draw_shape_numbers(d.shape), static_cast<int>(c.numbers.size())) << c.line;
        for (size_t k = 0; k < c.numbers.size(); ++k) EXPECT_EQ(d.numbers[k], c.numbers[k]);
        EXPECT_EQ(text_of(d), c.text) << c.line;
    }
}

// Anything but the form is malformed, never read in part; a line that does not start with
// the word is not a drawing at all.
TEST(AgentDrawings, RefusesAnythingButTheForm) {
    const std::string long_text(drawing_text_bytes + 1, 'x');
    const std::string long_line = "tamo-draw 1 point red 0 0 " + std::string(180, 'y');
    const std::string malformed[] = {
        "tamo-draw",
        "tamo-draw ",
        "tamo-draw 1",
        "tamo-draw  1 point red 0 0",
        "tamo-draw 1 point red 0",
        "tamo-draw 1 point red 0 0 ",
        "tamo-draw 1 point pink 0 0",
        "tamo-draw 1 Point red 0 0",
        "tamo-draw 1 square red 0 0",
        "tamo-draw -1 point red 0 0",
        "tamo-draw 1.0 point red 0 0",
        "tamo-draw 2147483648 point red 0 0",
        "tamo-draw 99999999999 point red 0 0",
        "tamo-draw 1 point red nan 0",
        "tamo-draw 1 point red inf 0",
        "tamo-draw 1 point red 0x10 0",
        "tamo-draw 1 point red +5 0",
        "tamo-draw 1 point red .5 0",
        "tamo-draw 1 point red 5. 0",
        "tamo-draw 1 point red 1e 0",
        "tamo-draw 1 point red 1000001 0",
        "tamo-draw 1 point red 1e400 0",
        "tamo-draw 1 circle red 0 0 -1",
        "tamo-draw 1 text red 0 0",
        "tamo-draw 1 point red 0 0 bell\x07",
        "tamo-draw 1 point red 0 0 tab\there",
        "tamo-draw 1 point red 0 0 \xFF",
        "tamo-draw 1 point red 0 0 \xC3",
        "tamo-draw 1 point red 0 0 turn \xE2\x80\xAE around",
        "tamo-draw 1 point red 0 0 " + long_text,
        long_line,
        "tamo-draw\t1 point red 0 0",
        "tamo-draw: 1 point red 0 0",
    };
    for (const std::string& line : malformed) {
        Drawing d{};
        EXPECT_EQ(read_drawing_line(line, d), DrawingRead::malformed) << line;
    }
    for (const char* line :
         {"", "thinking...", "tamo-drawing 1 point red 0 0", "tamo-draw_2 1 point red 0 0",
          " tamo-draw 1 point red 0 0", "TAMO-DRAW 1 point red 0 0"}) {
        Drawing d{};
        EXPECT_EQ(read_drawing_line(line, d), DrawingRead::other) << line;
    }
}

// The stream comes in pieces of any size: split anywhere, it reads as it does whole, a line
// ended by "\r\n" as one ended by "\n", a last line without its end too.
TEST(AgentDrawings, ReadsTheStreamInPiecesOfAnySize) {
    const std::string stream =
        "starting\n"
        "tamo-draw 1 circle red 1 2 3 first\r\n"
        "tamo-draw 1 point blue 4 5\n"
        "tamo-draw 2 point blue 4 five\n"
        "tamo-draw 3 line green 0 0 10 10\n"
        "\n"
        "tamo-draw 2 text white 0 0 last, with no end";
    const ThinkClock clock = all_sent();
    const AgentDrawings whole = read_all(stream, clock);
    ASSERT_EQ(whole.kept.size(), 4u);
    EXPECT_EQ(text_of(whole.kept[0]), "first");
    EXPECT_EQ(text_of(whole.kept[3]), "last, with no end");
    EXPECT_EQ(whole.counts.malformed, 1);
    for (size_t size = 1; size <= 7; ++size) {
        AgentDrawings pieces = start_agent_drawings();
        for (size_t at = 0; at < stream.size(); at += size)
            read_agent_errors(pieces, std::string_view(stream).substr(at, size), clock);
        finish_agent_drawings(pieces, clock);
        EXPECT_EQ(drawings_line(0, pieces), drawings_line(0, whole)) << size;
    }
}

// A line longer than any drawing is held only in part: malformed when it began as one, not
// counted otherwise, and the next line reads as usual.
TEST(AgentDrawings, LongLinesAreSkippedWhole) {
    const std::string noise(5000, 'n');
    const std::string drawing_too_long = "tamo-draw 1 point red 0 0 " + std::string(5000, 'y');
    const std::string stream =
        noise + "\n" + drawing_too_long + "\n" + "tamo-draw 1 point red 7 8 after\n" + noise;
    const AgentDrawings read = read_all(stream, all_sent());
    EXPECT_EQ(read.counts.malformed, 1);
    ASSERT_EQ(read.kept.size(), 1u);
    EXPECT_EQ(read.kept[0].numbers[0], 7);
    EXPECT_EQ(text_of(read.kept[0]), "after");
}

// A drawing may name only a tick its seat was sent; past the limits drawings are dropped and
// counted.
TEST(AgentDrawings, KeepsOnlySentTicksWithinTheLimits) {
    std::string stream;
    for (const int tick : {4, 5, 6, 500})
        stream += "tamo-draw " + std::to_string(tick) + " point red 0 0\n";
    const AgentDrawings refused = read_all(stream, sent_ticks({0, 1, 2, 3, 4, 6}));
    EXPECT_EQ(refused.counts.kept, 2);
    EXPECT_EQ(refused.counts.refused, 2);

    std::string crowded;
    for (int k = 0; k < drawings_per_tick + 3; ++k) crowded += "tamo-draw 9 point red 0 0\n";
    crowded += "tamo-draw 10 point red 0 0\n";
    const AgentDrawings per_tick = read_all(crowded, all_sent());
    EXPECT_EQ(per_tick.counts.kept, drawings_per_tick + 1);
    EXPECT_EQ(per_tick.counts.dropped, 3);

    // Long lines fill the byte limit before the count limit.
    const std::string line = "tamo-draw 1 text red 0 0 " + std::string(drawing_text_bytes, 't');
    const int64_t fit = drawing_bytes_per_game / static_cast<int64_t>(line.size());
    std::string heavy;
    for (int64_t k = 0; k < fit + 5; ++k)
        heavy += "tamo-draw " + std::to_string(k % 200) + line.substr(11) + "\n";
    const AgentDrawings bytes = read_all(heavy, all_sent());
    EXPECT_LE(bytes.bytes, drawing_bytes_per_game);
    EXPECT_GE(bytes.counts.kept, fit - 200);  // tick numbers of one to three digits
    EXPECT_EQ(bytes.counts.kept + bytes.counts.dropped, fit + 5);
    EXPECT_GT(bytes.counts.dropped, 0);

    std::string many;
    for (int k = 0; k < drawings_per_game + 10; ++k)
        many += "tamo-draw " + std::to_string(k % 1000) + " point red 0 0\n";
    const AgentDrawings per_game = read_all(many, all_sent(1000));
    EXPECT_EQ(per_game.counts.kept, drawings_per_game);
    EXPECT_EQ(per_game.counts.dropped, 10);
}

// The replay's line: nothing for an agent that drew nothing; otherwise the counts and each
// drawing as [tick, shape, colour, numbers..., text].
TEST(AgentDrawings, LineHoldsTheCountsAndTheDrawings) {
    EXPECT_EQ(drawings_line(0, read_all("just talking\n", all_sent())), "");
    const AgentDrawings read = read_all(
        "tamo-draw 1 circle red 100 -50.5 30 aim \"here\"\ntamo-draw 2 point blue 0 0\nbad\n"
        "tamo-draw 2 point mauve 0 0\n",
        all_sent());
    const std::string text = drawings_line(1, read);
    EXPECT_EQ(
        text,
        "{\"type\":\"drawings\",\"seat\":1,\"kept\":2,\"refused\":0,\"malformed\":1,"
        "\"dropped\":0,\"drawings\":[[1,\"circle\",\"red\",100,-50.5,30,\"aim \\\"here\\\"\"],"
        "[2,\"point\",\"blue\",0,0,\"\"]]}");
    JsonValue parsed;
    std::string problem;
    EXPECT_TRUE(read_json(text, parsed, problem)) << problem;
}
