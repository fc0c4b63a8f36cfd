// Lines read a piece at a time: lines across the reader's pieces come whole, a long one is cut
// just past the limit (enough to tell it is too long), and the file's last line says whether
// it ended.
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The lines `text` reads as, with whether each ended, and the reader's answer.
std::vector<std::pair<std::string, bool>> lines_of(const std::string& text, size_t max_line,
                                                   size_t stop_after = 0) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    std::vector<std::pair<std::string, bool>> lines;
    EXPECT_TRUE(read_lines(file, max_line, [&](const std::string& line, bool ended) {
        lines.emplace_back(line, ended);
        return stop_after == 0 || lines.size() < stop_after;
    }));
    std::fclose(file);
    return lines;
}

}  // namespace

TEST(LineReader, LinesWholeAcrossPiecesCutPastTheLimit) {
    const std::string across(70000, 'a');  // longer than one piece of the reader
    const auto lines =
        lines_of("one\n\n" + across + "\n" + std::string(100, 'b') + "\nlast", 80000);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("one"), true));
    EXPECT_EQ(lines[1], std::make_pair(std::string(), true));
    EXPECT_EQ(lines[2], std::make_pair(across, true));
    EXPECT_EQ(lines[4], std::make_pair(std::string("last"), false));

    const auto cut = lines_of(across + "\nnext\n", 10);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].first, std::string(11, 'a'));  // the limit and one byte more
    EXPECT_EQ(cut[1].first, "next");

    EXPECT_EQ(lines_of("a\nb\nc\n", 10, 2).size(), 2u);  // stopped by its caller
    EXPECT_TRUE(lines_of("", 10).empty());
}
