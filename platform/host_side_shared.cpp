// The parts of the host side that are the same on both platforms, built on each
// backend's primitives.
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

bool start_child(const char* program, const char* match_id, const char* stderr_path,
                 ChildProcess& child, const char* stdout_path) {
    const char* args[] = {match_id};
    return start_child_args(program, args, 1, stderr_path, child, stdout_path);
}

}  // namespace platform
