// The shared block on Windows: a named mapping backed by the paging file.
#include "platform/shared_block.h"

#include <windows.h>

#include <new>
#include <string>

#include "platform/win/unicode.h"

namespace platform {

struct SharedBlock {
    volatile uint8_t* bytes;
    HANDLE mapping;
    bool created;
};

Result open_shared_block(const char* name, int size, SharedBlock*& block) {
    block = nullptr;
    std::wstring wide;
    if (!widen(name, wide)) return Result::failed;
    // An existing mapping of that name is opened instead, whatever size it was made with; an
    // empty name makes a private one.
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                           static_cast<DWORD>(size), wide.empty() ? nullptr : wide.c_str());
    if (mapping == nullptr) return Result::failed;
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (view != nullptr) {
        block =
            new (std::nothrow) SharedBlock{static_cast<volatile uint8_t*>(view), mapping, created};
        if (block != nullptr) return Result::ok;
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return Result::failed;
}

volatile uint8_t* block_bytes(SharedBlock* block) {
    return block->bytes;
}

bool created_block(SharedBlock* block) {
    return block->created;
}

void remove_block_name(SharedBlock*) {}

void close_shared_block(SharedBlock*& block, bool) {
    if (block == nullptr) return;
    UnmapViewOfFile(const_cast<uint8_t*>(block->bytes));
    CloseHandle(block->mapping);
    delete block;
    block = nullptr;
}

}  // namespace platform
