// Names derived from the match id: the pipe, the control block, and the ids refused.
#include <gtest/gtest.h>

#include <string>

#include "link/host_link.h"

namespace {

using Text = std::basic_string<platform::ArgChar>;

Text text(const std::string& ascii) {
    return Text(ascii.begin(), ascii.end());
}

TEST(MatchId, NamesThePipeAfterTheWholeId) {
    platform::ArgChar name[platform::pipe_name_capacity];
    ASSERT_TRUE(make_pipe_name(text("1234-0").c_str(), name));
    EXPECT_EQ(Text(name), text("\\\\.\\pipe\\TAMO1234-0\\"));
    // 85 characters fill the name's 100 places with the terminator.
    ASSERT_TRUE(make_pipe_name(text(std::string(85, 'x')).c_str(), name));
    EXPECT_EQ(Text(name).size(), 99u);
}

TEST(MatchId, NamesTheControlBlockUpToTheFirstDash) {
    const std::pair<const char*, const char*> cases[] = {
        {"1234-0", "1234"}, {"abc", "abc"}, {"a-b-c", "a"}, {"-7", ""}, {"x_y-1", "x_y"}};
    for (const auto& [id, block] : cases) {
        char name[max_match_id_length + 1];
        make_control_block_name(text(id).c_str(), name);
        EXPECT_STREQ(name, block) << id;
    }
}

TEST(MatchId, AcceptsOnlyShortIdsOfLettersDigitsDashAndUnderscore) {
    const std::pair<std::string, bool> cases[] = {
        {"1234-0", true},
        {"Az09_-", true},
        {std::string(85, 'a'), true},
        {std::string(86, 'a'), false},
        {"", false},
        {"a b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a.b", false},
        {"a:b", false},
        {"\xC3\xA9", false},
    };
    for (const auto& [id, valid] : cases) {
        EXPECT_EQ(is_valid_match_id(text(id).c_str()), valid) << id;
        platform::ArgChar name[platform::pipe_name_capacity];
        EXPECT_EQ(make_pipe_name(text(id).c_str(), name), valid) << id;
    }
}

}  // namespace
