#include "host/game/rng.h"

#include <gtest/gtest.h>

TEST(Rng, SameSeedSameSequenceOtherSeedOther) {
    Rng a = make_rng(7);
    Rng b = make_rng(7);
    Rng c = make_rng(8);
    int differing = 0;
    for (int i = 0; i < 100; ++i) {
        const uint64_t x = next_u64(a);
        EXPECT_EQ(x, next_u64(b));
        differing += x != next_u64(c) ? 1 : 0;
    }
    EXPECT_GT(differing, 95);
}

// The same numbers on every platform: these values are what a Linux build drew, and the
// Windows build runs this very test under Wine.
TEST(Rng, DrawsAreFixedAcrossPlatforms) {
    Rng rng = make_rng(1);
    EXPECT_EQ(next_u64(rng), 0xb3f2af6d0fc710c5ull);
    EXPECT_EQ(next_below(rng, 1000), 520u);
    EXPECT_EQ(next_in_range(rng, -50, 50), 7);
}

TEST(Rng, IntegerSamplingStaysInRangeAndCoversIt) {
    Rng rng = make_rng(3);
    int seen[7] = {};
    for (int i = 0; i < 7000; ++i) {
        const int32_t v = next_in_range(rng, -3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        ++seen[v + 3];
    }
    for (int n : seen) EXPECT_NEAR(n, 1000, 150);
    for (int i = 0; i < 1000; ++i) ASSERT_LT(next_below(rng, 3), 3u);
    EXPECT_EQ(next_below(rng, 1), 0u);
}
