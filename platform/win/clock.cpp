// Time on Windows: the tick count and Sleep.
#include "platform/clock.h"

#include <windows.h>

namespace platform {

int64_t monotonic_ms() {
    return static_cast<int64_t>(GetTickCount64());
}

void sleep_ms(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace platform
