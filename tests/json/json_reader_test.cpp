// The JSON reader: what the host writes reads back, and anything else is refused with a place.
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "json/json_writer.h"

namespace {

// A number as a double; false when `value` is not a number.
bool json_number(const JsonValue& value, double& number) {
    if (value.kind != JsonValue::Kind::number) return false;
    const char* end = value.text.data() + value.text.size();
    return std::from_chars(value.text.data(), end, number).ptr == end;
}

TEST(JsonReader, ReadsWhatTheWriterWrites) {
    std::string text = "{";
    append_json_key(text, "name");
    append_json_string(text, "t\xc3\xa9\"am\n\x01");
    text += ',';
    append_json_key(text, "at");
    text += '[';
    append_json_number(text, -0.1);
    text += ',';
    append_json_number(text, 1e300);
    text += ']';
    text += ",\"ok\":true,\"none\":null,\"list\":[[],{}]}";
    JsonValue value;
    std::string problem;
    ASSERT_TRUE(read_json(text, value, problem)) << problem;
    ASSERT_EQ(value.kind, JsonValue::Kind::object);
    EXPECT_EQ(value.find("name")->text, "t\xc3\xa9\"am\n\x01");
    double x = 0, y = 0;
    ASSERT_TRUE(json_number(value.find("at")->items[0], x));
    ASSERT_TRUE(json_number(value.find("at")->items[1], y));
    EXPECT_EQ(x, -0.1);
    EXPECT_EQ(y, 1e300);
    EXPECT_TRUE(value.find("ok")->boolean);
    EXPECT_EQ(value.find("none")->kind, JsonValue::Kind::null);
    EXPECT_EQ(value.find("list")->items[1].kind, JsonValue::Kind::object);
    EXPECT_EQ(value.find("missing"), nullptr);
}

TEST(JsonReader, DecodesEscapesAndSurrogatePairs) {
    JsonValue value;
    std::string problem;
    ASSERT_TRUE(read_json(R"(" \u00e9\ud83d\ude00\/\t ")", value, problem)) << problem;
    EXPECT_EQ(value.text, " \xc3\xa9\xf0\x9f\x98\x80/\t ");
}

TEST(JsonReader, RefusesWhatIsNotJson) {
    const char* bad[] = {
        "",         "{",       "[1,]",       "{\"a\" 1}", "01",          "1.",
        "-",        "1e",      "tru",        "\"\\x\"",   "\"\\ud800\"", "\"\\udc00\"",
        "\"a\nb\"", "[1] [2]", "{\"a\":1,}", "nul",       "+1",
    };
    for (const char* text : bad) {
        JsonValue value;
        std::string problem;
        EXPECT_FALSE(read_json(text, value, problem)) << text;
        EXPECT_NE(problem.find("column"), std::string::npos) << text;
    }
}

TEST(JsonReader, RefusesNestingBeyondItsDepth) {
    JsonValue value;
    std::string problem;
    const std::string deep_enough(json_max_depth, '[');
    EXPECT_TRUE(read_json(deep_enough + std::string(json_max_depth, ']'), value, problem));
    const std::string too_deep(100000, '[');
    EXPECT_FALSE(read_json(too_deep, value, problem));
    EXPECT_NE(problem.find("deep"), std::string::npos) << problem;
}

}  // namespace
