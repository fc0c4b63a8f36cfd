// The parts of the pipe that are the same on both platforms, over each backend's read_some.
#include "platform/pipe.h"

#include <cstdint>

#include "platform/clock.h"

namespace platform {

Result read_exact(Pipe* pipe, void* buffer, int size, int& count, int timeout_ms) {
    const int64_t deadline = monotonic_ms() + timeout_ms;
    auto* bytes = static_cast<uint8_t*>(buffer);
    count = 0;
    while (count < size) {
        const int wait = timeout_ms == no_deadline ? no_deadline : remaining_ms(deadline);
        int got = 0;
        const Result result = read_some(pipe, bytes + count, size - count, got, wait);
        if (result != Result::ok) return result;
        count += got;
    }
    return Result::ok;
}

}  // namespace platform
