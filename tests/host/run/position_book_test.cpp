// A book of positions as text from anyone, and the REPLAY:TICK and FILE:K-M arguments: what
// is read, and what is refused with the line it stands on.
#include "host/run/position_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PositionBook, ReadsPositionsBetweenCommentsAndBlankLines) {
    const std::string text =
        "# positions from last night's run\n"
        "\n"
        "game-1/replay.jsonl:100\r\n"
        "   game-1/replay.jsonl:200   \n"
        "\t# game-2: seed 1\n"
        "./game-2/replay.jsonl:0\n"
        "deep/er/than/that/replay.jsonl:2147483646";
    std::vector<BookEntry> entries;
    std::string problem;
    ASSERT_TRUE(read_book(text, entries, problem)) << problem;
    const std::vector<BookEntry> expected = {{"game-1/replay.jsonl", 100, 3},
                                             {"game-1/replay.jsonl", 200, 4},
                                             {"./game-2/replay.jsonl", 0, 6},
                                             {"deep/er/than/that/replay.jsonl", 2147483646, 7}};
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(entries[k].replay, expected[k].replay) << k;
        EXPECT_EQ(entries[k].tick, expected[k].tick) << k;
        EXPECT_EQ(entries[k].line, expected[k].line) << k;
    }
    EXPECT_TRUE(read_book("# nothing but comments\n\n", entries, problem));
    EXPECT_TRUE(entries.empty());
}

// A book names replays inside its own folder only, and each line is a position.
TEST(PositionBook, RefusesLinesThatAreNotPositionsInsideItsFolder) {
    const struct {
        std::string line;
        const char* problem;
    } cases[] = {
        {"/etc/replay.jsonl:5", "line 2: \"/etc/replay.jsonl\" is not a path inside"},
        {"../other/replay.jsonl:5", "line 2: \"../other/replay.jsonl\" is not a path inside"},
        {"game-1/../../replay.jsonl:5", "is not a path inside"},
        {"C:\\runs\\replay.jsonl:5", "is not a path inside"},
        {"C:/runs/replay.jsonl:5", "is not a path inside"},
        {"game-1//replay.jsonl:5", "is not a path inside"},
        {"game-1/replay.jsonl/:5", "is not a path inside"},
        {"game\x1b]0;x\x07/replay.jsonl:5", "is not a path inside"},
        {"game-1/replay.jsonl", "line 2: not REPLAY:TICK"},
        {"game-1/replay.jsonl:", "line 2: not REPLAY:TICK"},
        {"game-1/replay.jsonl:-5", "line 2: not REPLAY:TICK"},
        {"game-1/replay.jsonl:5x", "line 2: not REPLAY:TICK"},
        {"game-1/replay.jsonl:99999999999", "line 2: not REPLAY:TICK"},
        {":5", "line 2: not REPLAY:TICK"},
        {std::string(5000, 'a') + ":5", "line 2: longer than 4096 bytes"},
    };
    // Between them, the cases refuse absolute paths, a leading or embedded "..", drive letters
    // with either slash, an empty segment, a trailing slash, control bytes in a name, a missing,
    // empty, signed or trailing-junk tick, one too large, an empty replay, and a line over 4096
    // bytes.
    for (const auto& c : cases) {
        std::vector<BookEntry> entries;
        std::string problem;
        EXPECT_FALSE(read_book("game-1/replay.jsonl:1\n" + c.line + "\n", entries, problem))
            << c.line;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.line << ": " << problem;
    }
    std::string many;
    for (int64_t k = 0; k <= max_book_positions; ++k) many += "r.jsonl:" + std::to_string(k) + "\n";
    std::vector<BookEntry> entries;
    std::string problem;
    EXPECT_FALSE(read_book(many, entries, problem));
    EXPECT_EQ(problem, "line 50001: more than 50000 positions");
}

// An argument splits at its last colon, so "odd:name.jsonl:7" keeps its first colon in the replay.
// Backslash and drive-letter paths pass here, unlike in a book. A leading "+" is refused, and so
// is tick 2147483647, the largest int32.
TEST(PositionBook, ArgumentsNameAFileAndWhatOfIt) {
    const struct {
        const char* text;
        bool ok;
        const char* replay;
        int32_t tick;
    } positions[] = {
        {"runs/a/replay.jsonl:600", true, "runs/a/replay.jsonl", 600},
        {"C:\\runs\\a\\replay.jsonl:0", true, "C:\\runs\\a\\replay.jsonl", 0},
        {"odd:name.jsonl:7", true, "odd:name.jsonl", 7},
        {"replay.jsonl", false, "", 0},
        {"replay.jsonl:", false, "", 0},
        {"replay.jsonl:+3", false, "", 0},
        {":3", false, "", 0},
        {"replay.jsonl:2147483647", false, "", 0},
    };
    for (const auto& c : positions) {
        std::string replay;
        // tick starts at -1 so that a passing case proves the parser wrote it.
        int32_t tick = -1;
        EXPECT_EQ(parse_position_spec(c.text, replay, tick), c.ok) << c.text;
        // For refused text only the return value is checked, not what was left in replay or tick.
        if (!c.ok) continue;
        EXPECT_EQ(replay, c.replay) << c.text;
        EXPECT_EQ(tick, c.tick) << c.text;
    }
    // A book argument is FILE or FILE:K-M. With no range it yields first 1 and last 0. K is
    // counted from 1, so 0 is refused, and so are K > M and a number too large for int64.
    const struct {
        const char* text;
        bool ok;
        const char* file;
        int64_t first;
        int64_t last;
    } books[] = {
        {"book.txt", true, "book.txt", 1, 0},
        {"book.txt:2-5", true, "book.txt", 2, 5},
        {"runs/b-1/book.txt:1-1", true, "runs/b-1/book.txt", 1, 1},
        {"C:\\books\\x-y.txt", true, "C:\\books\\x-y.txt", 1, 0},
        {"odd:1-2b.txt", true, "odd:1-2b.txt", 1, 0},  // the name's own colon and dash
        {"book.txt:5-2", false, "", 0, 0},
        {"book.txt:0-2", false, "", 0, 0},
        {"book.txt:1-99999999999999999999", false, "", 0, 0},
        {":1-2", false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const auto& c : books) {
        // Each case gets a fresh BookChoice, so a passing case's fields come from this call alone.
        BookChoice choice;
        EXPECT_EQ(parse_book_spec(c.text, choice), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(choice.file, c.file) << c.text;
        EXPECT_EQ(choice.first, c.first) << c.text;
        EXPECT_EQ(choice.last, c.last) << c.text;
    }
}
