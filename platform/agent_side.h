// The agent's end of the host link: the few operating-system services the agent uses.
// Backends: platform/posix/ (a small POSIX layer) and platform/win/ (the Win32 calls).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The command line's characters: UTF-16 from wmain on Windows, bytes on Linux.
#ifdef _WIN32
using ArgChar = wchar_t;
#else
using ArgChar = char;
#endif

// "\\.\pipe\TAMO" + id + "\" with its terminator fits this many characters.
constexpr int pipe_name_capacity = 100;

using PipeHandle = intptr_t;
constexpr PipeHandle no_pipe = -1;

// Opens the host's existing pipe once, without waiting. no_pipe when it cannot be opened;
// on Linux also when the host runs as another user.
PipeHandle open_host_pipe(const ArgChar* pipe_name);

// Writes one whole message; false only when the host has gone. Never raises SIGPIPE.
bool write_message(PipeHandle pipe, const void* bytes, int size);

// Reads exactly `size` bytes, continuing after partial reads and retrying failed reads;
// false only when the host has gone (end of file, broken or disconnected pipe).
bool read_whole(PipeHandle pipe, void* buffer, int size);

// The control block's name from the match id: the id converted to narrow characters,
// truncated to fit `capacity` bytes including the terminator.
void narrow_name(const ArgChar* match_id, char* name, size_t capacity);

constexpr int control_block_bytes = 4096;
struct ControlView {
    intptr_t mapping;
    const volatile uint8_t* bytes;  // null when the block could not be opened
};
// Creates the named block or opens the host's, mapped read-write. An empty name gives a
// private zero-filled block.
ControlView map_control_block(const char* name);
void unmap_control_block(ControlView& view);

// The decision thread: started once, suspended and resumed from the main thread. A
// suspension stops it at whatever instruction it has reached; blocking reads continue
// after the resumption. The body must take no lock that the main thread may need.
using ThreadHandle = uintptr_t;
ThreadHandle start_thread(void (*body)());
void suspend_thread(ThreadHandle thread);
void resume_thread(ThreadHandle thread);
void release_thread_handle(ThreadHandle thread);

void sleep_1ms();

// Writes one line on standard error in the console's encoding (GBK bytes on Windows, UTF-8
// on Linux), ends it and flushes the stream.
void write_error_line(const char* utf8, const char* gbk);

}  // namespace platform
