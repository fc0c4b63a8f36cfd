// Time on Linux: CLOCK_MONOTONIC and nanosleep.
#include "platform/clock.h"

#include <ctime>

namespace platform {

// Whole seconds are scaled and the nanoseconds truncated down: 3 s and 999999999 ns gives 3999 ms.
int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t monotonic_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void sleep_ms(int milliseconds) {
    // One nanosleep with no retry, so a signal that interrupts it ends the pause early.
    const timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

}  // namespace platform
