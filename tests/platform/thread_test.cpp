// A started thread's suspension: it stops wherever it is, and a resumption sent right after
// a suspension is never lost, however soon it comes.
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace {

struct Laps {
    std::atomic<uint64_t> count{0};
    std::atomic<bool> stop{false};
};

void count_laps(void* context) {
    Laps& laps = *static_cast<Laps*>(context);
    while (!laps.stop.load()) laps.count.fetch_add(1);
}

// True when the counter moves within a generous time.
bool advances(const Laps& laps) {
    const uint64_t start = laps.count.load();
    for (int waited = 0; waited < 20000; waited += 5) {
        if (laps.count.load() != start) return true;
        platform::sleep_ms(5);
    }
    return false;
}

TEST(ThreadSuspension, StopsAndContinuesAndLosesNoResumption) {
    static Laps laps;  // outlives the thread, which is released rather than awaited
    platform::Thread* thread = nullptr;
    ASSERT_EQ(platform::start_thread(count_laps, &laps, thread), platform::Result::ok);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(advances(laps));

    platform::suspend_thread(thread);
    platform::sleep_ms(300);
    const uint64_t held = laps.count.load();
    platform::sleep_ms(300);
    EXPECT_EQ(laps.count.load(), held) << "the thread ran on while suspended";

    platform::resume_thread(thread);
    EXPECT_TRUE(advances(laps)) << "not resumed";

    // Back-to-back pairs: many resumptions arrive before the thread has actually stopped.
    for (int i = 0; i < 2000; ++i) {
        platform::suspend_thread(thread);
        platform::resume_thread(thread);
    }
    EXPECT_TRUE(advances(laps)) << "a resumption was lost";

    laps.stop.store(true);
    platform::sleep_ms(50);
    platform::release_thread(thread);
    EXPECT_EQ(thread, nullptr);
}

}  // namespace
