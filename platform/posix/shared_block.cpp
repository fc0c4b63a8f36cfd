// The shared block on Linux: a POSIX shared-memory object "/<name>", created owner-only.
#include "platform/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <new>

namespace platform {

struct SharedBlock {
    volatile uint8_t* bytes;
    size_t size;
    int fd;          // the object's descriptor; -1 for a private block
    char path[128];  // "/" + name; empty for a private block or once the name is removed
    bool created;
};

namespace {

// Creates or opens the object, grows it to `size` bytes when smaller and maps it shared.
// Null on failure; on success `fd` holds the object's descriptor.
void* map_object(const char* path, size_t size, int& fd, bool& created) {
    fd = shm_open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = shm_open(path, O_RDWR | O_CLOEXEC, 0600);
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

}  // namespace

Result open_shared_block(const char* name, int size, SharedBlock*& block) {
    block = new (std::nothrow) SharedBlock{nullptr, static_cast<size_t>(size), -1, {}, true};
    if (block == nullptr) return Result::failed;
    void* view = nullptr;
    if (name[0] == '\0') {
        view =
            mmap(nullptr, block->size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (view == MAP_FAILED) view = nullptr;
    } else if (std::snprintf(block->path, sizeof block->path, "/%s", name) <
               static_cast<int>(sizeof block->path)) {
        view = map_object(block->path, block->size, block->fd, block->created);
    }
    if (view == nullptr) {
        delete block;
        block = nullptr;
        return Result::failed;
    }
    block->bytes = static_cast<volatile uint8_t*>(view);
    return Result::ok;
}

volatile uint8_t* block_bytes(SharedBlock* block) {
    return block->bytes;
}

bool created_block(SharedBlock* block) {
    return block->created;
}

void remove_block_name(SharedBlock* block) {
    if (block->path[0] != '\0') shm_unlink(block->path);
    block->path[0] = '\0';
}

void close_shared_block(SharedBlock*& block, bool remove_name) {
    if (block == nullptr) return;
    munmap(const_cast<uint8_t*>(block->bytes), block->size);
    if (block->fd >= 0) close(block->fd);
    if (remove_name && block->path[0] != '\0') shm_unlink(block->path);
    delete block;
    block = nullptr;
}

}  // namespace platform
