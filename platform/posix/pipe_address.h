// The socket address that stands in for a Windows pipe name: one NUL byte (Linux's abstract
// namespace) followed by the ASCII bytes of the name, e.g. "\\.\pipe\TAMO1234-0\".
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>

namespace platform {

inline constexpr char pipe_name_prefix[] = "\\\\.\\pipe\\TAMO";

// False when the name is empty or does not fit the address.
inline bool pipe_address(const char* pipe_name, sockaddr_un& address, socklen_t& length) {
    const size_t size = std::strlen(pipe_name);
    if (size == 0 || 1 + size > sizeof address.sun_path) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, pipe_name, size);  // sun_path[0] stays NUL
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return true;
}

}  // namespace platform
