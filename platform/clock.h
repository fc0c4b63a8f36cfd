// Monotonic time and sleeps, for the waits of both ends.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; never goes back.
int64_t monotonic_ms();

// Microseconds on the same kind of clock, for measuring how long an agent takes to answer.
int64_t monotonic_us();

// Sleeps about `milliseconds`. On Linux a signal handled by the calling thread may end it
// early: the agent's polls rely on one plain sleep per pass.
void sleep_ms(int milliseconds);

// Milliseconds left until a monotonic_ms() deadline; 0 once it has passed.
inline int remaining_ms(int64_t deadline) {
    const int64_t left = deadline - monotonic_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace platform
