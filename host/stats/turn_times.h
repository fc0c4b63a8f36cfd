// How long turns took, counted in fixed buckets: a game's histogram and a million games' add
// up exactly, whatever machines and shards they came from, and the median and the 99th
// percentile read from the sum are the same however it was split.
#pragma once

#include <cstdint>

// Bucket 0 holds times under 16 µs; from there four buckets a doubling, each about 19 % wider
// than the one before, up to the last, which holds every time from 2^26 µs (67 s) on.
constexpr int turn_time_buckets = 90;

// The lower edge of a bucket in microseconds: 0, 16, 19, 22, 26, 32, 38, ..., 67108864.
int64_t turn_time_floor(int bucket);
// The bucket a time falls in; a time below 0 counts as 0.
int turn_time_bucket(int64_t us);

struct TurnTimes {
    int64_t counts[turn_time_buckets];
    int64_t turns;       // the sum of counts
    int64_t largest_us;  // exact, not a bucket's edge
    int64_t over_limit;  // turns longer than the limit each was measured against
};

// One turn of `us` microseconds; it is over the limit when it took longer than `limit_us`.
void add_turn_time(TurnTimes& times, int64_t us, int64_t limit_us);
void add_turn_times(TurnTimes& into, const TurnTimes& more);

// The time of the turn of rank `rank` (1 is the quickest) as the upper edge of its bucket, or
// the largest time where that is smaller: a figure never below the true one, and at most 19 %
// above it. 0 when there are no turns.
int64_t turn_time_at_rank(const TurnTimes& times, int64_t rank);
// The turn of rank ceil(n / 2), and of rank ceil(0.99 n), read as above.
int64_t turn_time_median(const TurnTimes& times);
int64_t turn_time_p99(const TurnTimes& times);
