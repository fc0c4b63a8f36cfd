// Milliseconds left until a monotonic deadline, for the host side's waits.
#pragma once

#include <cstdint>

#include "platform/host_side.h"

namespace platform {

inline int remaining_ms(int64_t deadline) {
    const int64_t left = deadline - monotonic_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace platform
