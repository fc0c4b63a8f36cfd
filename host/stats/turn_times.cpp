#include "host/stats/turn_times.h"

namespace {

constexpr int64_t first_floor_us = 16;
constexpr int buckets_per_doubling = 4;
// 2^(k/4) for k = 0..3 in units of 2^-32, rounded down: the steps within a doubling. The
// edges are 16 µs times 2^(k/4) rounded down to whole microseconds, found in integers so that
// every build agrees on them.
constexpr int64_t steps[buckets_per_doubling] = {4294967296, 5107605667, 6074000999, 7223245205};

constexpr int64_t floor_of(int bucket) {
    if (bucket <= 0) return 0;
    const int k = bucket - 1;
    return ((first_floor_us << (k / buckets_per_doubling)) * steps[k % buckets_per_doubling]) >> 32;
}

struct Floors {
    int64_t us[turn_time_buckets];
};

constexpr Floors make_floors() {
    Floors floors{};
    for (int bucket = 0; bucket < turn_time_buckets; ++bucket) floors.us[bucket] = floor_of(bucket);
    return floors;
}

constexpr Floors floors = make_floors();
static_assert(floors.us[1] == 16 && floors.us[2] == 19 && floors.us[5] == 32);
static_assert(floors.us[turn_time_buckets - 1] == int64_t{1} << 26);

// The upper edge of a bucket: the next one's floor; the last has none.
int64_t ceiling_of(int bucket, int64_t largest) {
    return bucket + 1 < turn_time_buckets ? floors.us[bucket + 1] : largest;
}

}  // namespace

int64_t turn_time_floor(int bucket) {
    return floors.us[bucket];
}

int turn_time_bucket(int64_t us) {
    int low = 0;
    int high = turn_time_buckets - 1;
    while (low < high) {  // the last bucket whose floor is at most `us`
        const int middle = (low + high + 1) / 2;
        if (floors.us[middle] <= us) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

void add_turn_time(TurnTimes& times, int64_t us, int64_t limit_us) {
    if (us < 0) us = 0;
    ++times.counts[turn_time_bucket(us)];
    ++times.turns;
    if (us > times.largest_us) times.largest_us = us;
    if (us > limit_us) ++times.over_limit;
}

void add_turn_times(TurnTimes& into, const TurnTimes& more) {
    for (int bucket = 0; bucket < turn_time_buckets; ++bucket)
        into.counts[bucket] += more.counts[bucket];
    into.turns += more.turns;
    if (more.largest_us > into.largest_us) into.largest_us = more.largest_us;
    into.over_limit += more.over_limit;
}

int64_t turn_time_at_rank(const TurnTimes& times, int64_t rank) {
    if (times.turns == 0) return 0;
    if (rank < 1) rank = 1;
    int64_t seen = 0;
    for (int bucket = 0; bucket < turn_time_buckets; ++bucket) {
        seen += times.counts[bucket];
        if (seen < rank) continue;
        const int64_t ceiling = ceiling_of(bucket, times.largest_us);
        return ceiling < times.largest_us ? ceiling : times.largest_us;
    }
    return times.largest_us;
}

int64_t turn_time_median(const TurnTimes& times) {
    return turn_time_at_rank(times, (times.turns + 1) / 2);
}

int64_t turn_time_p99(const TurnTimes& times) {
    return turn_time_at_rank(times, (times.turns * 99 + 99) / 100);
}
