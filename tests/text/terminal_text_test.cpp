#include "text/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace {

TEST(TerminalText, ShowsEveryControlEscapedAndKeepsTheRest) {
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "homing v2", "homing v2"},
        {"letters of other scripts", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
         "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
        {"a terminal's retitle", "\x1b]0;owned\x07", "\\u001b]0;owned\\u0007"},
        {"newline, tab and DEL", "a\nb\tc\x7f", "a\\u000ab\\u0009c\\u007f"},
        {"a C1 control sequence introducer",
         "x\xC2\x9B"
         "2J",
         "x\\u009b2J"},
        {"a right-to-left override",
         "abc\xE2\x80\xAE"
         "fdp.exe",
         "abc\\u202efdp.exe"},
        {"an isolate", "\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
        {"bytes that are not UTF-8",
         "\xFF\xFE"
         "a",
         "\\xff\\xfea"},
        {"an overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
        {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"a character cut short", "ab\xE2\x80", "ab\\xe2\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a NUL inside", std::string("a\0b", 3), "a\\u0000b"},
    };
    for (const auto& c : cases) EXPECT_EQ(terminal_text(c.in), c.out) << c.what;
}

TEST(Utf8, ValidOnlyWhenEveryCharacterIsWhole) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));
    EXPECT_FALSE(is_valid_utf8("\xC3"));
    EXPECT_FALSE(is_valid_utf8("\x80"));
    EXPECT_FALSE(is_valid_utf8("\xE0\x80\x80"));  // overlong
    EXPECT_FALSE(is_valid_utf8("\xF8\x88\x80\x80\x80"));
    const Utf8Char e = read_utf8_char("\xC3\xA9", 0);
    EXPECT_EQ(e.code, U'\u00e9');
    EXPECT_EQ(e.length, 2);
}

}  // namespace
