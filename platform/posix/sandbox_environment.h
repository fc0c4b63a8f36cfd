// Inside the Linux backend: the whole environment of an agent in a sandbox, of its own or in
// a kept one; nothing of the host's passes in.
#pragma once

namespace platform {

inline char* const* sandbox_environment() {
    static const char* const environment[] = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp",
                                              "TMPDIR=/tmp", "LANG=C.UTF-8", nullptr};
    return const_cast<char* const*>(environment);
}

}  // namespace platform
