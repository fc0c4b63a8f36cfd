// The same on both platforms: whole reads built from the backend's read_some.
#include "platform/deadline.h"
#include "platform/host_side.h"

namespace platform {

int read_exact(HostPipe& pipe, void* buffer, int size, int timeout_ms) {
    const int64_t deadline = monotonic_ms() + timeout_ms;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < size) {
        const int count = read_some(pipe, bytes + done, size - done, remaining_ms(deadline));
        if (count <= 0) break;
        done += count;
    }
    return done;
}

}  // namespace platform
