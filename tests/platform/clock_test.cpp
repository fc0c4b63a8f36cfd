// The microsecond clock that times an agent's answers: it never goes back, and it agrees with
// the millisecond clock and with a sleep of a known length.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Clock, MicrosecondsGoForwardAndAgreeWithMilliseconds) {
    int64_t last = platform::monotonic_us();
    for (int k = 0; k < 100000; ++k) {
        const int64_t now = platform::monotonic_us();
        ASSERT_GE(now, last);
        last = now;
    }
    const int64_t us = platform::monotonic_us();
    const int64_t ms = platform::monotonic_ms();
    platform::sleep_ms(30);
    const int64_t slept_us = platform::monotonic_us() - us;
    const int64_t slept_ms = platform::monotonic_ms() - ms;
    // A sleep may end a timer tick early on Windows; the tick count moves in steps of 16 ms.
    EXPECT_GE(slept_us, 14000);
    EXPECT_LE(std::llabs(slept_us / 1000 - slept_ms), 20)
        << slept_us << " us, " << slept_ms << " ms";
}
