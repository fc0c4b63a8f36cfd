// The game's points as the replay, the explanations and tamo_decide write them.
#include "explain/point_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

TEST(PointJson, WritesEachPointAsAPairAndAListAsAnArrayOfPairs) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Each case pairs a point with its exact text: negative zero keeps its sign, large numbers use
    // exponent form, and NaN or either infinity becomes null, since JSON has no such numbers.
    const struct {
        Vec2 point;
        const char* expected;
    } cases[] = {
        {{1, -2.5}, "[1,-2.5]"},
        {{-0.1, 1e300}, "[-0.1,1e+300]"},
        {{-0.0, 0}, "[-0,0]"},
        {{std::numeric_limits<double>::quiet_NaN(), -infinity}, "[null,null]"},
    };
    for (const auto& c : cases) {
        std::string out = "=";  // appended to what is there
        append_json_point(out, c.point);
        EXPECT_EQ(out, std::string("=") + c.expected);
    }
    // A non-finite coordinate inside a list also becomes null, while its finite partner is still
    // written.
    const std::vector<Vec2> points = {{1, 2}, {3, infinity}};
    std::string list;
    append_json_points(list, points);
    EXPECT_EQ(list, "[[1,2],[3,null]]");
    std::string none;
    // An empty list still writes its brackets.
    append_json_points(none, {});
    EXPECT_EQ(none, "[]");
}

}  // namespace
