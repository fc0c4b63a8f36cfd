// The socket address that stands in for the Windows pipe name: one NUL byte (Linux's
// abstract namespace) followed by the ASCII bytes of "\\.\pipe\TAMO<id>\".
#pragma once

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace platform {

inline constexpr char pipe_name_prefix[] = "\\\\.\\pipe\\TAMO";

// False when the id is empty or the name does not fit the address.
inline bool pipe_address(const char* match_id, sockaddr_un& address, socklen_t& length) {
    const size_t prefix = sizeof pipe_name_prefix - 1;
    const size_t id = std::strlen(match_id);
    if (id == 0 || 1 + prefix + id + 1 > sizeof address.sun_path) return false;
    address = {};
    address.sun_family = AF_UNIX;
    char* name = address.sun_path + 1;  // sun_path[0] stays NUL
    std::memcpy(name, pipe_name_prefix, prefix);
    std::memcpy(name + prefix, match_id, id);
    name[prefix + id] = '\\';
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + prefix + id + 1);
    return true;
}

}  // namespace platform
