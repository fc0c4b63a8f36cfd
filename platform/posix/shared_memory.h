// The control block's storage on Linux, shared by the host's and the agent's ends.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>

namespace platform {

// Creates or opens the POSIX shared-memory object `path` ("/" + name), grows it to `size`
// bytes when smaller, and maps it shared for reading and writing. Null on failure; on
// success `fd` holds the object's descriptor.
inline void* map_shared_memory(const char* path, size_t size, int& fd) {
    fd = shm_open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat info {};
    void* view = MAP_FAILED;
    if (fstat(fd, &info) == 0 &&
        (static_cast<size_t>(info.st_size) >= size || ftruncate(fd, static_cast<off_t>(size)) == 0))
        view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view != MAP_FAILED) return view;
    close(fd);
    fd = -1;
    return nullptr;
}

}  // namespace platform
