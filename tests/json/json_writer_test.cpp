// The JSON writer's objects and arrays: each member after the first is preceded by one comma,
// whatever is nested in it.
#include "json/json_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json_reader.h"

namespace {

// Each case writes into a string that already holds "=", so the check also shows that the writer
// appends and leaves earlier bytes alone; `what` names the failing case in the message.
TEST(JsonWriter, ObjectsAndArraysPutACommaBetweenMembers) {
    const struct {
        const char* what;
        void (*write)(std::string& out);
        const char* expected;
    } cases[] = {
        {"an empty object",
         [](std::string& out) {
             // An object with no fields closes straight after its opening brace, with no comma and
             // no whitespace.
             JsonObject o = begin_json_object(out);
             end_json_object(o);
         },
         "{}"},
        {"one field",
         [](std::string& out) {
             JsonObject o = begin_json_object(out);
             append_json_int(json_field(o, "a"), -1);
             end_json_object(o);
         },
         "{\"a\":-1}"},
        {"fields of each kind",
         [](std::string& out) {
             JsonObject o = begin_json_object(out);
             // The largest unsigned 64-bit value must come out digit for digit, not as a signed or
             // floating-point number.
             append_json_uint(json_field(o, "seed"), 18446744073709551615ull);
             // The quote inside the value must come out escaped with a backslash, as the expected
             // text shows.
             append_json_string(json_field(o, "name"), "a\"b");
             append_json_bool(json_field(o, "ok"), false);
             append_json_null(json_field(o, "none"));
             // A null name is written as JSON null, while a real name, on the next line, becomes a
             // quoted string.
             append_json_name_or_null(json_field(o, "edition"), nullptr);
             append_json_name_or_null(json_field(o, "step"), "home");
             append_json_number(json_field(o, "x"), 0.5);
             end_json_object(o);
         },
         "{\"seed\":18446744073709551615,\"name\":\"a\\\"b\",\"ok\":false,\"none\":null,"
         "\"edition\":null,\"step\":\"home\",\"x\":0.5}"},
        {"an empty array",
         [](std::string& out) {
             JsonArray a = begin_json_array(out);
             end_json_array(a);
         },
         "[]"},
        {"arrays in an array",
         [](std::string& out) {
             JsonArray a = begin_json_array(out);
             const int32_t pair[] = {1, 2};
             append_json_ints(json_item(a), pair);
             // An empty list still writes its brackets and counts as an item, so the item after it
             // still gets its comma.
             append_json_ints(json_item(a), {});
             const std::string names[] = {"x", ""};
             append_json_strings(json_item(a), names);
             end_json_array(a);
         },
         "[[1,2],[],[\"x\",\"\"]]"},
        {"objects nested in fields and items",
         [](std::string& out) {
             JsonObject o = begin_json_object(out);
             JsonArray list = begin_json_array(json_field(o, "list"));
             for (int k = 0; k < 3; ++k) {
                 JsonObject item = begin_json_object(json_item(list));
                 // For k equal to 1 the item stays empty, giving {} between two filled objects, so
                 // the comma rule must hold around a member with no fields.
                 if (k != 1) append_json_int(json_field(item, "k"), k);
                 end_json_object(item);
             }
             end_json_array(list);
             // This field follows a whole nested array, yet still gets its comma: the outer object
             // counts its own members apart from those nested inside them.
             JsonObject inner = begin_json_object(json_field(o, "inner"));
             const int32_t at[] = {1, -2};
             append_json_ints(json_field(inner, "at"), at);
             end_json_object(inner);
             append_json_int(json_field(o, "after"), 0);
             end_json_object(o);
         },
         "{\"list\":[{\"k\":0},{},{\"k\":2}],\"inner\":{\"at\":[1,-2]},\"after\":0}"},
        {"an object left open for more fields",
         [](std::string& out) {
             // end_json_object is never called, so no closing brace is written, and text appended
             // to out afterwards reads as further fields of the same object.
             JsonObject o = begin_json_object(out);
             append_json_int(json_field(o, "tick"), 7);
             out += ",\"more\":1";
         },
         "{\"tick\":7,\"more\":1"},
    };
    for (const auto& c : cases) {
        std::string out = "=";  // a writer appends to what is there
        c.write(out);
        EXPECT_EQ(out, std::string("=") + c.expected) << c.what;
    }
}

// A team name may be any bytes: the string written is valid UTF-8 and valid JSON whatever it
// was, each byte that is not UTF-8 one U+FFFD, every whole character kept.
TEST(JsonWriter, StringsAreValidUtf8WhateverTheyWereGiven) {
    // Each input is written on its own and then read back with read_json, so the output must also
    // parse as JSON.
    const struct {
        std::string in;
        const char* expected;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x80\xAE", "\"caf\xC3\xA9 \xE2\x80\xAE\""},
        {"\xFF\xFE"
         "a",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD"
         "a\""},
        {"x\xE2\x80", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"q\"\\\n", "\"q\\\"\\\\\\u000a\""},
    };
    for (const auto& c : cases) {
        std::string out;
        // The writer appends to a plain std::string here, not to a field of an object.
        append_json_string(out, c.in);
        EXPECT_EQ(out, c.expected);
        JsonValue back;
        std::string problem;
        // On failure, problem holds the reader's account of what it rejected and is shown with the
        // failed check.
        EXPECT_TRUE(read_json(out, back, problem)) << problem;
    }
}

}  // namespace
