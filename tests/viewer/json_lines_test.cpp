// The lines of a replay or explanations, checked with the tools' JSON reader before a page
// embeds them: every line that is not blank is one JSON value, and the first that is not is
// named by its file and line.
#include "viewer/json_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonLines, TakesFilesWhoseEveryLineIsJson) {
    const std::string texts[] = {
        "",
        "{\"type\":\"header\"}",
        "{\"type\":\"header\"}\n{\"type\":\"tick\",\"tick\":0}\n",
        "{}\r\n[1]\r\n",                           // written on Windows
        "\n{}\n\n \t\r\n[1]\n\n",                  // blank lines, as the page skips them
        "{\"a\":{\"x\":1}}\n{\"a\":{\"x\":1}}\n",  // the same keys on other lines
    };
    for (const std::string& text : texts) {
        std::string error = "untouched";
        EXPECT_TRUE(check_json_lines(text, "r.jsonl", error)) << text << ": " << error;
        EXPECT_EQ(error, "untouched");
    }
}

TEST(JsonLines, NamesTheFileAndTheLineOfTheFirstThatIsNot) {
    const struct {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"a header with a key twice", "{\"type\":\"header\",\"type\":\"tick\"}\n{}\n",
         "r.jsonl:1: duplicate key \"type\" at column 18"},
        {"text that is not JSON", "this is not a replay\n", "r.jsonl:1: unknown word at column 1"},
        {"a line cut short at the end", "{}\n{}\n{\"type\":\"ti",
         "r.jsonl:3: unterminated string at column 12"},
        {"two values on a line, after a blank one", "{}\n\n{} {}\n[\n",
         "r.jsonl:3: text after the value at column 4"},
        {"a key twice in a nested object", "{}\n{\"teams\":[{\"seat\":0,\"seat\":1}]}\n",
         "r.jsonl:2: duplicate key \"seat\" at column 21"},
        {"bytes that are not UTF-8", "[\"ok\"]\n[\"\xFF\"]\n",
         "r.jsonl:2: invalid UTF-8 in a string at column 3"},
        {"a line of other white space", "{}\n\xC2\xA0\n", "r.jsonl:2: bad number at column 1"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(check_json_lines(c.text, "r.jsonl", error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace
