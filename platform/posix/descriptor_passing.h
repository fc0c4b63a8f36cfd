// Inside the Linux backend: a message and at most one descriptor over a local socket, as a
// child hands its parent the socket it made and the host and a kept sandbox's warden talk.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

// Sends `size` bytes with `fd` alongside (none when fd < 0); false unless all went.
bool send_with_descriptor(int socket, const void* bytes, size_t size, int fd);

// Receives one message of up to `size` bytes: its length (0 at the end, -1 on failure with
// errno set), and a descriptor that came with it (close-on-exec) in `fd`, else -1.
ssize_t receive_with_descriptor(int socket, void* bytes, size_t size, int& fd);

// In a child between fork and exec: tells the parent over `report` why it failed (errno) and
// ends with exit code 127.
[[noreturn]] void report_and_exit(int report);

}  // namespace platform
