// The agent's services on Windows: the Win32 calls of the match platform itself.
#include "platform/agent_side.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win/shared_memory.h"

namespace platform {

namespace {

// The errors of a pipe whose other end has been closed or disconnected.
bool is_host_gone(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
           error == ERROR_NO_DATA;
}

HANDLE as_handle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

// Opened without FILE_FLAG_OVERLAPPED, so every ReadFile and WriteFile below blocks until it
// completes; share mode 0 keeps other opens of this handle out, and any failure to open gives
// no_pipe.
PipeHandle open_host_pipe(const ArgChar* pipe_name) {
    HANDLE pipe = CreateFileW(pipe_name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return pipe == INVALID_HANDLE_VALUE ? no_pipe : reinterpret_cast<PipeHandle>(pipe);
}

// Blocks until the host takes the bytes; false only when is_host_gone says the host's end has
// closed.
bool write_message(PipeHandle pipe, const void* bytes, int size) {
    DWORD written = 0;
    if (WriteFile(as_handle(pipe), bytes, static_cast<DWORD>(size), &written, nullptr)) return true;
    return !is_host_gone(GetLastError());  // any other failure goes unnoticed
}

// Loops until all `size` bytes have arrived, however ReadFile splits them: for size 12, reads of 5
// then 7 return true. The only way out before that is the host going away.
bool read_whole(PipeHandle pipe, void* buffer, int size) {
    auto* next = static_cast<uint8_t*>(buffer);
    DWORD left = static_cast<DWORD>(size);
    while (left > 0) {
        DWORD count = 0;
        if (ReadFile(as_handle(pipe), next, left, &count, nullptr)) {
            next += count;
            left -= count;
        } else if (is_host_gone(GetLastError())) {
            return false;
        }
        // Another failure: read again.
    }
    return true;
}

// Converts with the C runtime's current locale; _TRUNCATE cuts a long id to capacity - 1
// characters and still ends it with a terminator.
void narrow_name(const ArgChar* match_id, char* name, size_t capacity) {
    size_t converted = 0;
    wcstombs_s(&converted, name, capacity, match_id, _TRUNCATE);
}

// The view {-1, nullptr} stands for "nothing mapped", both when mapping fails here and after
// unmap_control_block.
ControlView map_control_block(const char* name) {
    ControlView view{-1, nullptr};
    HANDLE mapping = nullptr;
    void* block = map_paging_file_block(name, control_block_bytes, mapping);
    if (block == nullptr) return view;
    view.mapping = reinterpret_cast<intptr_t>(mapping);
    view.bytes = static_cast<const volatile uint8_t*>(block);
    return view;
}

void unmap_control_block(ControlView& view) {
    if (view.bytes != nullptr) UnmapViewOfFile(const_cast<const uint8_t*>(view.bytes));
    if (view.mapping != -1) CloseHandle(as_handle(view.mapping));
    // Back to the unmapped state, so a second unmap does nothing.
    view = {-1, nullptr};
}

namespace {

// One slot for every thread started here: start_thread stores the body, and CreateThread passes no
// context, so the new thread reads its body from this slot.
void (*thread_body)() = nullptr;

DWORD WINAPI run_thread_body(LPVOID) {
    thread_body();
    return 0;
}

}  // namespace

ThreadHandle start_thread(void (*body)()) {
    thread_body = body;
    // Stack size 0: the program's default, set at link time.
    return reinterpret_cast<ThreadHandle>(
        CreateThread(nullptr, 0, run_thread_body, nullptr, 0, nullptr));
}

void suspend_thread(ThreadHandle thread) {
    SuspendThread(reinterpret_cast<HANDLE>(thread));
}

void resume_thread(ThreadHandle thread) {
    ResumeThread(reinterpret_cast<HANDLE>(thread));
}

void release_thread_handle(ThreadHandle thread) {
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}

void sleep_1ms() {
    Sleep(1);
}

// Only the GBK text is written; the UTF-8 one is ignored.
void write_error_line(const char*, const char* gbk) {
    std::fputs(gbk, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace platform
