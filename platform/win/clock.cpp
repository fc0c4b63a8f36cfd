// Time on Windows: the tick count and Sleep.
#include "platform/clock.h"

#include <windows.h>

namespace platform {

int64_t monotonic_ms() {
    return static_cast<int64_t>(GetTickCount64());
}

// The performance counter: the tick count moves in steps of 10 to 16 ms, far too coarse here.
int64_t monotonic_us() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t count = static_cast<int64_t>(now.QuadPart);
    // In two parts, so that counts of a long uptime do not overflow when multiplied.
    return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}

void sleep_ms(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace platform
