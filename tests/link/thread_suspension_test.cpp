// The decision thread's suspension: it stops wherever it is, and a resumption sent right
// after a suspension is never lost, however soon it comes.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/agent_side.h"
#include "platform/host_side.h"

namespace {

std::atomic<uint64_t> laps{0};
std::atomic<bool> stop{false};

void count_laps() {
    while (!stop.load()) laps.fetch_add(1);
}

// True when the counter moves within a generous time.
bool advances() {
    const uint64_t start = laps.load();
    for (int waited = 0; waited < 20000; waited += 5) {
        if (laps.load() != start) return true;
        platform::sleep_ms(5);
    }
    return false;
}

TEST(ThreadSuspension, StopsAndContinuesAndLosesNoResumption) {
    const platform::ThreadHandle thread = platform::start_thread(count_laps);
    ASSERT_TRUE(advances());

    platform::suspend_thread(thread);
    platform::sleep_ms(300);
    const uint64_t held = laps.load();
    platform::sleep_ms(300);
    EXPECT_EQ(laps.load(), held) << "the thread ran on while suspended";

    platform::resume_thread(thread);
    EXPECT_TRUE(advances()) << "not resumed";

    // Back-to-back pairs: many resumptions arrive before the thread has actually stopped.
    for (int i = 0; i < 2000; ++i) {
        platform::suspend_thread(thread);
        platform::resume_thread(thread);
    }
    EXPECT_TRUE(advances()) << "a resumption was lost";

    stop.store(true);
    platform::sleep_ms(50);
    platform::release_thread_handle(thread);
}

}  // namespace
