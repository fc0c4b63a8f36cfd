// The Windows backend's one conversion each way: widen takes UTF-8 and nothing else, since a
// name guessed at would open another file; narrow carries every UTF-16 string, an unpaired
// surrogate as U+FFFD.
#include "platform/win/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Both {
    std::string utf8;
    std::wstring utf16;
};

const Both both_ways[] = {
    {"", L""},
    {"plain", L"plain"},
    {"B\xC3\xBC"
     "cher",
     L"B\u00fccher"},
    {"\xCE\xA3\xCE\xBA\xCE\xAC\xCE\xBA\xCE\xB9", L"\u03a3\u03ba\u03ac\u03ba\u03b9"},
    {"\xE7\xB5\x90\xE6\x9E\x9C", L"\u7d50\u679c"},
    {"\xF0\x9F\x98\x80!", L"\U0001F600!"},
};

TEST(Unicode, WidenAndNarrowAreEachOthersInverse) {
    for (const Both& c : both_ways) {
        std::wstring wide = L"left over";
        EXPECT_TRUE(platform::widen(c.utf8, wide)) << c.utf8;
        EXPECT_EQ(wide, c.utf16) << c.utf8;
        EXPECT_EQ(platform::narrow(c.utf16), c.utf8);
    }
}

TEST(Unicode, WidenRefusesWhatIsNotUtf8) {
    const std::string refused[] = {
        "B\xFC"
        "cher",                  // Latin-1
        "\x80",                  // a continuation byte alone
        "\xE7\xB5",              // cut short
        "\xC0\xAF",              // overlong '/'
        "\xED\xA0\x80",          // a surrogate
        "\xF4\x90\x80\x80",      // past U+10FFFF
        std::string("a\0b", 3),  // a NUL, which would cut the name short
    };
    for (const std::string& bytes : refused) {
        std::wstring wide = L"left over";
        EXPECT_FALSE(platform::widen(bytes, wide)) << testing::PrintToString(bytes);
        EXPECT_TRUE(wide.empty());
    }
}

TEST(Unicode, NarrowWritesAnUnpairedSurrogateAsReplacement) {
    EXPECT_EQ(platform::narrow(std::wstring(L"a") + wchar_t(0xD800) + L"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(platform::narrow(std::wstring(1, wchar_t(0xDC00))), "\xEF\xBF\xBD");
}

}  // namespace
