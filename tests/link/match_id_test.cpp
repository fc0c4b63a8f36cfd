// Names derived from the match id: the pipe, the control block, and the ids refused.
#include <gtest/gtest.h>

#include <string>

#include "link/protocol.h"

namespace {

TEST(MatchId, NamesThePipeAfterTheWholeId) {
    char name[pipe_name_capacity];
    ASSERT_TRUE(make_pipe_name("1234-0", name));
    EXPECT_STREQ(name, "\\\\.\\pipe\\TAMO1234-0\\");
    // 85 characters fill the name's 100 places with the terminator.
    ASSERT_TRUE(make_pipe_name(std::string(85, 'x').c_str(), name));
    EXPECT_EQ(std::string(name).size(), 99u);
}

TEST(MatchId, NamesTheControlBlockUpToTheFirstDash) {
    const std::pair<const char*, const char*> cases[] = {
        {"1234-0", "1234"}, {"abc", "abc"}, {"a-b-c", "a"}, {"-7", ""}, {"x_y-1", "x_y"}};
    for (const auto& [id, block] : cases) {
        char name[control_block_name_capacity];
        ASSERT_TRUE(make_control_block_name(id, name)) << id;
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
        EXPECT_EQ(is_valid_match_id(id.c_str()), valid) << id;
        // The agent checks its command line before anything narrows it: UTF-16 on Windows.
        const std::wstring wide(id.begin(), id.end());
        EXPECT_EQ(is_valid_match_id(wide.c_str()), valid) << id;
        char pipe[pipe_name_capacity];
        EXPECT_EQ(make_pipe_name(id.c_str(), pipe), valid) << id;
        char block[control_block_name_capacity];
        EXPECT_EQ(make_control_block_name(id.c_str(), block), valid) << id;
    }
    // A wide character outside ASCII whose low byte is a letter must not pass as that letter.
    const wchar_t disguised[] = {L'a', static_cast<wchar_t>(0x141), 0};
    EXPECT_FALSE(is_valid_match_id(disguised));
}

}  // namespace
