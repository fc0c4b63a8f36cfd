#include "text/terminal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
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
    // Streaming the case's name makes a failure say which case broke.
    for (const auto& c : cases) EXPECT_EQ(terminal_text(c.in), c.out) << c.what;
}

// A lone lead byte, a lone continuation byte, an overlong form and a five-byte form must each be
// rejected; the empty string is valid.
TEST(Utf8, ValidOnlyWhenEveryCharacterIsWhole) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));
    EXPECT_FALSE(is_valid_utf8("\xC3"));
    EXPECT_FALSE(is_valid_utf8("\x80"));
    EXPECT_FALSE(is_valid_utf8("\xE0\x80\x80"));  // overlong
    EXPECT_FALSE(is_valid_utf8("\xF8\x88\x80\x80\x80"));
    // Reading at offset 0 gives both the code point and how many bytes it took, here two.
    const Utf8Char e = read_utf8_char("\xC3\xA9", 0);
    EXPECT_EQ(e.code, U'\u00e9');
    EXPECT_EQ(e.length, 2);
}

// Each length's first and last code point: the bytes written, and read back to the same code.
TEST(Utf8, WritesEachCodePointInTheFewestBytes) {
    const struct {
        char32_t code;
        std::string bytes;
    } cases[] = {
        {U'\0', std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // The leading "=" shows that append_utf8 adds to the string rather than replacing it.
        std::string out = "=";  // appended to what is there
        append_utf8(out, c.code);
        // The cast makes a failure print the code point as a number.
        EXPECT_EQ(out, "=" + c.bytes) << static_cast<uint32_t>(c.code);
        const Utf8Char back = read_utf8_char(c.bytes, 0);
        EXPECT_EQ(back.code, c.code);
        // The length must match the encoded bytes, so a reader that consumed too few or too many
        // bytes fails.
        EXPECT_EQ(back.length, static_cast<int>(c.bytes.size()));
    }
}

}  // namespace
