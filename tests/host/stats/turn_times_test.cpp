#include "host/stats/turn_times.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TurnTimes counted(const std::vector<int64_t>& times, int64_t limit_us = INT64_MAX) {
    TurnTimes t{};
    for (const int64_t us : times) add_turn_time(t, us, limit_us);
    return t;
}

// The time of the nearest rank, read from the sorted times themselves.
int64_t exact_at_rank(std::vector<int64_t> times, int64_t rank) {
    std::sort(times.begin(), times.end());
    return times[static_cast<size_t>(rank - 1)];
}

}  // namespace

// The edges every build must agree on: the first by hand, then 16 µs times 2^(k/4) rounded
// down, up to 2^26 µs.
TEST(TurnTimes, BucketEdgesAreFixedAndFourADoubling) {
    const int64_t first[] = {0, 16, 19, 22, 26, 32, 38, 45, 53, 64};
    for (int bucket = 0; bucket < 10; ++bucket)
        EXPECT_EQ(turn_time_floor(bucket), first[bucket]) << bucket;
    EXPECT_EQ(turn_time_floor(turn_time_buckets - 1), int64_t{1} << 26);
    for (int bucket = 1; bucket < turn_time_buckets; ++bucket) {
        const double edge = 16.0 * std::exp2((bucket - 1) / 4.0);
        EXPECT_LE(static_cast<double>(turn_time_floor(bucket)), edge) << bucket;
        EXPECT_GT(static_cast<double>(turn_time_floor(bucket)), edge - 1.0) << bucket;
    }
    // Each time lands in the bucket whose edges hold it.
    for (int bucket = 1; bucket < turn_time_buckets; ++bucket) {
        const int64_t floor = turn_time_floor(bucket);
        EXPECT_EQ(turn_time_bucket(floor), bucket);
        EXPECT_EQ(turn_time_bucket(floor - 1), bucket - 1);
    }
    EXPECT_EQ(turn_time_bucket(-5), 0);
    EXPECT_EQ(turn_time_bucket(INT64_MAX), turn_time_buckets - 1);
}

// The median and the 99th percentile are the upper edges of the buckets of the turns of rank
// ceil(n/2) and ceil(0.99 n), or the largest time where that is smaller.
TEST(TurnTimes, FiguresAreTheEdgesAboveTheirRanks) {
    const struct {
        const char* what;
        std::vector<int64_t> times;
        int64_t median;
        int64_t p99;
    } cases[] = {
        {"none", {}, 0, 0},
        {"one", {40}, 40, 40},
        // rank 3 of 5 is 20, in [19, 22); rank 5 is 1000, the largest.
        {"five", {10, 20, 20, 30, 1000}, 22, 1000},
        // rank 2 of 4 is 15, in [0, 16).
        {"under the first edge", {3, 15, 15, 15}, 15, 15},
        // 100 turns: rank 50 is 100, in [90, 107); rank 99 is 20000, in [19483, 23170), whose
        // upper edge is above the largest time, 20500.
        {"a slow hundredth",
         [] {
             std::vector<int64_t> t(98, 100);
             t.push_back(20000);
             t.push_back(20500);
             return t;
         }(),
         107, 20500},
        // The last bucket has no upper edge: the largest time stands for it.
        {"past a minute", {100000000, 200000000}, 200000000, 200000000},
    };
    for (const auto& c : cases) {
        const TurnTimes t = counted(c.times);
        EXPECT_EQ(turn_time_median(t), c.median) << c.what;
        EXPECT_EQ(turn_time_p99(t), c.p99) << c.what;
    }
}

// Against the sorted times: never below the true figure, never more than a bucket above it,
// never above the largest.
TEST(TurnTimes, FiguresBoundTheTrueOnesWithinABucket) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<int64_t> times(1 + random() % 3000);
        for (int64_t& us : times) us = static_cast<int64_t>(std::exp2((random() % 2600) / 100.0));
        const TurnTimes t = counted(times);
        const int64_t n = static_cast<int64_t>(times.size());
        const struct {
            int64_t figure;
            int64_t rank;
        } figures[] = {{turn_time_median(t), (n + 1) / 2}, {turn_time_p99(t), (99 * n + 99) / 100}};
        for (const auto& f : figures) {
            const int64_t exact = exact_at_rank(times, f.rank);
            EXPECT_GE(f.figure, exact);
            EXPECT_LE(f.figure, *std::max_element(times.begin(), times.end()));
            EXPECT_LE(f.figure, std::max<int64_t>(16, exact * 1.19 + 1)) << exact;
        }
        EXPECT_EQ(t.largest_us, *std::max_element(times.begin(), times.end()));
        EXPECT_EQ(t.turns, n);
    }
}

// Times counted in parts and added up are the times counted at once: shards of a run give the
// run's figures.
TEST(TurnTimes, PartsAddUpToTheWhole) {
    std::mt19937_64 random(11);
    std::vector<int64_t> times(5000);
    for (int64_t& us : times) us = static_cast<int64_t>(random() % 60000);
    const int64_t limit = 40000;
    const TurnTimes whole = counted(times, limit);
    for (const size_t parts : {2u, 3u, 7u}) {
        TurnTimes sum{};
        for (size_t part = 0; part < parts; ++part) {
            std::vector<int64_t> share;
            for (size_t k = part; k < times.size(); k += parts) share.push_back(times[k]);
            add_turn_times(sum, counted(share, limit));
        }
        EXPECT_TRUE(
            std::equal(std::begin(sum.counts), std::end(sum.counts), std::begin(whole.counts)));
        EXPECT_EQ(sum.turns, whole.turns);
        EXPECT_EQ(sum.largest_us, whole.largest_us);
        EXPECT_EQ(sum.over_limit, whole.over_limit);
        EXPECT_EQ(turn_time_median(sum), turn_time_median(whole));
        EXPECT_EQ(turn_time_p99(sum), turn_time_p99(whole));
    }
}

// A turn is over the limit only when it took longer; a time below 0 (a clock that stepped)
// counts as 0.
TEST(TurnTimes, OverTheLimitIsStrictlyLonger) {
    const TurnTimes t = counted({39999, 40000, 40001, -3}, 40000);
    EXPECT_EQ(t.over_limit, 1);
    EXPECT_EQ(t.counts[0], 1);
    EXPECT_EQ(t.largest_us, 40001);
}
