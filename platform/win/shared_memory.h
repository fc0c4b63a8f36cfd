// The control block's storage on Windows, shared by the host's and the agent's ends.
#pragma once

#include <windows.h>

namespace platform {

// Creates the named paging-file block or opens the existing one, and maps it whole for
// reading and writing. Null on failure; on success `mapping` holds the mapping handle.
inline void* map_paging_file_block(const char* name, DWORD size, HANDLE& mapping) {
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (mapping == nullptr) return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (view != nullptr) return view;
    CloseHandle(mapping);
    mapping = nullptr;
    return nullptr;
}

}  // namespace platform
