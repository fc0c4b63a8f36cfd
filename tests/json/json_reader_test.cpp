// The JSON reader: what the host writes reads back, and anything else is refused with a place.
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "json/json_writer.h"

namespace {

// A number as a double; false when `value` is not a number.
bool json_number(const JsonValue& value, double& number) {
    // std::from_chars has to consume every byte of the value's text, so a number that parses only
    // in part also gives false, not just a value of another kind.
    if (value.kind != JsonValue::Kind::number) return false;
    const char* end = value.text.data() + value.text.size();
    return std::from_chars(value.text.data(), end, number).ptr == end;
}

TEST(JsonReader, ReadsWhatTheWriterWrites) {
    // The writer's own functions build the document, so the reader faces exactly the escaping the
    // writer produces: a two-byte UTF-8 character, a quote, a newline and a control byte in one
    // string, and numbers that need full precision to round-trip.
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
    // Exact equality: the writer's text for -0.1 and 1e300 must read back as the identical double,
    // not a near one.
    EXPECT_EQ(x, -0.1);
    EXPECT_EQ(y, 1e300);
    EXPECT_TRUE(value.find("ok")->boolean);
    EXPECT_EQ(value.find("none")->kind, JsonValue::Kind::null);
    EXPECT_EQ(value.find("list")->items[1].kind, JsonValue::Kind::object);
    // A key the object lacks gives nullptr rather than a failed read.
    EXPECT_EQ(value.find("missing"), nullptr);
}

TEST(JsonReader, DecodesEscapesAndSurrogatePairs) {
    JsonValue value;
    std::string problem;
    ASSERT_TRUE(read_json(R"(" \u00e9\ud83d\ude00\/\t ")", value, problem)) << problem;
    EXPECT_EQ(value.text, " \xc3\xa9\xf0\x9f\x98\x80/\t ");
}

TEST(JsonReader, RefusesWhatIsNotJson) {
    // Each text fails for one reason: empty input, an unclosed container, a trailing comma, a
    // missing colon, a leading zero, an unfinished fraction or exponent, a cut literal, an unknown
    // escape, a lone high or low surrogate, a raw newline in a string, two top-level values, or a
    // leading plus.
    const char* bad[] = {
        "",         "{",       "[1,]",       "{\"a\" 1}", "01",          "1.",
        "-",        "1e",      "tru",        "\"\\x\"",   "\"\\ud800\"", "\"\\udc00\"",
        "\"a\nb\"", "[1] [2]", "{\"a\":1,}", "nul",       "+1",
    };
    for (const char* text : bad) {
        JsonValue value;
        std::string problem;
        EXPECT_FALSE(read_json(text, value, problem)) << text;
        // Every refusal must place itself, so every message contains "column".
        EXPECT_NE(problem.find("column"), std::string::npos) << text;
    }
}

// An object of `count` keys "k0", "k1", ..., then `last` when it is not empty.
std::string object_of_keys(int count, const std::string& last) {
    // Each early key has value 0 and a comma. If last is one of the early keys, the closing key
    // repeats it: count 2 with last "k1" gives {"k0":0,"k1":0,"k1":1}.
    std::string text = "{";
    for (int k = 0; k < count; ++k) text += "\"k" + std::to_string(k) + "\":" + "0,";
    text += last.empty() ? "\"end\":0}" : "\"" + last + "\":1}";
    return text;
}

// One key per object: readers that keep a repeated key's first value and readers that keep its
// last would read two different documents. The message names the key and where it repeats.
TEST(JsonReader, RefusesAKeyWrittenTwiceInOneObject) {
    const struct {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"at the top", R"({"a":1,"a":2})", "duplicate key \"a\" at column 8"},
        {"apart, with other keys between", R"({"type":"header","seed":1,"type":"tick"})",
         "duplicate key \"type\" at column 27"},
        {"in a nested object", R"({"a":1,"b":{"c":1,"c":2}})", "duplicate key \"c\" at column 19"},
        {"in an object in an array", R"([{"a":1},{"a":1,"b":[{"x":0,"x":0}]}])",
         "duplicate key \"x\" at column 29"},
        {"the same key spelled with an escape", R"({"a":1,"\u0061":2})",
         "duplicate key \"a\" at column 8"},
        {"a key of other scripts", "{\"\xC3\xA9\":1,\"\\u00e9\":2}",
         "duplicate key \"\xC3\xA9\" at column 9"},
        {"the empty key", R"({"":1,"":2})", "duplicate key \"\" at column 7"},
        {"before a damaged value", R"({"a":1,"a":tru})", "duplicate key \"a\" at column 8"},
        {"in a large object, early", object_of_keys(40, "k3"), "duplicate key \"k3\" at column"},
        {"in a large object, late", object_of_keys(5000, "k4998"),
         "duplicate key \"k4998\" at column"},
        {"a long key, named by its start",
         "{\"" + std::string(50, 'x') + "\":1,\"" + std::string(50, 'x') + "\":2}",
         "duplicate key \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"... at column 57"},
    };
    for (const auto& c : cases) {
        JsonValue value;
        std::string problem;
        EXPECT_FALSE(read_json(c.text, value, problem)) << c.what;
        // rfind(prefix, 0) == 0 tests only for a leading prefix, so the large-object cases leave
        // the column number free. A long key is named by its first 40 bytes and an ellipsis.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.what << ": " << problem;
        std::string checked;
        // check_json must reach the same verdict and produce the very same message.
        EXPECT_FALSE(check_json(c.text, checked)) << c.what;
        EXPECT_EQ(checked, problem) << c.what;
    }
}

TEST(JsonReader, TakesTheSameKeyInDifferentObjects) {
    // Repeats are judged per object, so the same key may appear in sibling and nested objects.
    // Case, a trailing space, and precomposed versus combining é all count as different keys.
    const std::string texts[] = {
        R"({"a":{"a":1},"b":[{"a":1},{"a":2}],"c":{"b":{"a":0}}})",
        R"([{"type":"tick"},{"type":"tick"}])",
        R"({"a":1,"A":2,"a ":3,"\u00e9":4,"e\u0301":5})",  // keys compared as written, not folded
        object_of_keys(5000, ""),
    };
    for (const std::string& text : texts) {
        JsonValue value;
        std::string problem;
        EXPECT_TRUE(read_json(text, value, problem)) << text.substr(0, 80) << ": " << problem;
        EXPECT_TRUE(check_json(text, problem)) << text.substr(0, 80) << ": " << problem;
    }
    JsonValue large;
    std::string problem;
    ASSERT_TRUE(read_json(object_of_keys(5000, ""), large, problem));
    // The object holds 5000 keys k0 to k4999 plus "end".
    EXPECT_EQ(large.keys.size(), 5001u);
    EXPECT_NE(large.find("k4999"), nullptr);
}

// Strings are UTF-8 throughout, as the page that embeds a replay decodes it: bytes that are not
// would read as U+FFFD there, and two keys that differ here would be one key there.
TEST(JsonReader, RefusesStringsThatAreNotUtf8) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a byte that starts no character", "\"a\xFF\""},
        {"a stray continuation byte", "\"\x80\""},
        {"a character cut short by the quote", "\"\xC3\""},
        {"a character cut short by the end", "\"\xE2\x82"},
        {"an overlong slash", "\"\xC0\xAF\""},
        {"an encoded surrogate", "\"\xED\xA0\x80\""},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\""},
        {"in a key", "{\"\xFF\":1,\"\xFE\":2}"},
    };
    for (const auto& c : cases) {
        JsonValue value;
        std::string problem;
        // Each refusal carries its own message prefix, not the generic one for bad syntax.
        EXPECT_FALSE(read_json(c.text, value, problem)) << c.what;
        EXPECT_EQ(problem.rfind("invalid UTF-8 in a string at column ", 0), 0u)
            << c.what << ": " << problem;
    }
    JsonValue value;
    std::string problem;
    // Valid characters of two, three and four bytes, including U+FFFD itself, are accepted. The
    // decoded text is the bytes between the quotes, unchanged.
    const std::string whole = "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD\"";
    ASSERT_TRUE(read_json(whole, value, problem)) << problem;
    EXPECT_EQ(value.text, whole.substr(1, whole.size() - 2));
}

// Checking without keeping the values is the same reading: the same verdict and the same
// problem, for any text.
TEST(JsonReader, CheckingAgreesWithReading) {
    // The texts mix good documents, syntax errors, a duplicate key, a lone surrogate, a raw
    // control byte, trailing text, and nesting one level past json_max_depth.
    const std::string texts[] = {
        "",
        "  7 ",
        R"({"a":[1,{"b":[true,false,null]},"x\n"],"c":{}})",
        R"([[[]],[{}],{"a":{"a":{"a":[]}}}])",
        "[1,]",
        R"({"a":[1,{"b":[true,fals]}]})",
        R"({"a":{"b":1},"c":{"b":1,"b":2}})",
        R"({"a":"\ud800"})",
        "[\"\x01\"]",
        "{\"a\":1} x",
        std::string(json_max_depth + 1, '['),
    };
    for (const std::string& text : texts) {
        JsonValue value;
        std::string read_problem;
        std::string check_problem;
        EXPECT_EQ(check_json(text, check_problem), read_json(text, value, read_problem)) << text;
        EXPECT_EQ(check_problem, read_problem) << text;
    }
}

TEST(JsonReader, RefusesNestingBeyondItsDepth) {
    JsonValue value;
    std::string problem;
    const std::string deep_enough(json_max_depth, '[');
    // Exactly json_max_depth nested arrays is still accepted.
    EXPECT_TRUE(read_json(deep_enough + std::string(json_max_depth, ']'), value, problem));
    const std::string too_deep(100000, '[');
    // The unclosed brackets run past the depth limit long before the text ends, so the depth
    // refusal, whose message names "deep", must come first.
    EXPECT_FALSE(read_json(too_deep, value, problem));
    EXPECT_NE(problem.find("deep"), std::string::npos) << problem;
}

}  // namespace
