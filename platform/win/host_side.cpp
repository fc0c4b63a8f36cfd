// The host's end on Windows: a byte-mode duplex named pipe served with overlapped I/O (so
// every wait has a deadline), a paging-file mapping, agents in a kill-on-close job object.
#include "platform/host_side.h"
#include "platform/deadline.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/win/shared_memory.h"

namespace platform {

namespace {

HANDLE as_handle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}
intptr_t as_value(HANDLE handle) {
    return reinterpret_cast<intptr_t>(handle);
}

void close_if_open(intptr_t& value) {
    if (value != -1 && value != 0) CloseHandle(as_handle(value));
    value = -1;
}

// UTF-8 to UTF-16 into a fixed buffer; false when it does not fit.
bool widen(const char* text, wchar_t* out, int capacity) {
    return MultiByteToWideChar(CP_UTF8, 0, text, -1, out, capacity) > 0;
}

// Waits for an overlapped operation; on timeout it is cancelled. Returns the byte count, or
// -1 when the operation failed (the error is left in GetLastError), or 0 on timeout.
int finish_overlapped(HANDLE file, OVERLAPPED& operation, int timeout_ms) {
    DWORD count = 0;
    if (WaitForSingleObject(operation.hEvent, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
        CancelIo(file);
        // The operation may have completed just before the cancel: keep what it delivered.
        if (GetOverlappedResult(file, &operation, &count, TRUE)) return static_cast<int>(count);
        return GetLastError() == ERROR_OPERATION_ABORTED ? 0 : -1;
    }
    if (!GetOverlappedResult(file, &operation, &count, FALSE)) return -1;
    return static_cast<int>(count);
}

}  // namespace

bool create_host_pipe(const char* match_id, HostPipe& pipe) {
    pipe = {-1, -1, -1};
    wchar_t id[128];
    wchar_t name[160];
    if (match_id[0] == '\0' || !widen(match_id, id, 128)) return false;
    if (std::swprintf(name, 160, L"\\\\.\\pipe\\TAMO%ls\\", id) < 0) return false;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) return false;
    // One instance: the pipe belongs to exactly one agent, and a second client is refused.
    HANDLE server = CreateNamedPipeW(
        name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) {
        CloseHandle(event);
        return false;
    }
    pipe.listener = as_value(server);
    pipe.event = as_value(event);
    return true;
}

bool accept_agent(HostPipe& pipe, int timeout_ms) {
    if (pipe.connection != -1) return true;
    if (pipe.listener == -1) return false;
    HANDLE server = as_handle(pipe.listener);
    OVERLAPPED operation{};
    operation.hEvent = as_handle(pipe.event);
    ResetEvent(operation.hEvent);
    bool connected = ConnectNamedPipe(server, &operation) != 0;
    if (!connected) {
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            connected = true;
        } else if (error == ERROR_IO_PENDING) {
            if (WaitForSingleObject(operation.hEvent, static_cast<DWORD>(timeout_ms)) ==
                WAIT_OBJECT_0) {
                DWORD unused = 0;
                connected = GetOverlappedResult(server, &operation, &unused, FALSE) != 0;
            } else {
                DWORD unused = 0;
                CancelIo(server);
                connected = GetOverlappedResult(server, &operation, &unused, TRUE) != 0;
            }
        }
    }
    if (connected) pipe.connection = pipe.listener;  // a pipe instance is its own connection
    return connected;
}

int read_some(HostPipe& pipe, void* buffer, int size, int timeout_ms) {
    if (pipe.connection == -1) return -1;
    HANDLE file = as_handle(pipe.connection);
    OVERLAPPED operation{};
    operation.hEvent = as_handle(pipe.event);
    ResetEvent(operation.hEvent);
    DWORD count = 0;
    if (ReadFile(file, buffer, static_cast<DWORD>(size), &count, &operation)) {
        return count > 0 ? static_cast<int>(count) : -1;
    }
    if (GetLastError() != ERROR_IO_PENDING)
        return -1;  // broken or disconnected: the agent has gone
    return finish_overlapped(file, operation, timeout_ms);
}

bool write_all(HostPipe& pipe, const void* bytes, int size, int timeout_ms) {
    if (pipe.connection == -1) return false;
    HANDLE file = as_handle(pipe.connection);
    const int64_t deadline = monotonic_ms() + timeout_ms;
    const auto* next = static_cast<const uint8_t*>(bytes);
    int left = size;
    while (left > 0) {
        OVERLAPPED operation{};
        operation.hEvent = as_handle(pipe.event);
        ResetEvent(operation.hEvent);
        DWORD count = 0;
        int written = 0;
        if (WriteFile(file, next, static_cast<DWORD>(left), &count, &operation)) {
            written = static_cast<int>(count);
        } else if (GetLastError() == ERROR_IO_PENDING) {
            written = finish_overlapped(file, operation, remaining_ms(deadline));
        } else {
            return false;
        }
        if (written <= 0) return false;
        next += written;
        left -= written;
    }
    return true;
}

void close_host_pipe(HostPipe& pipe) {
    // Closed without a flush or disconnect: neither may wait on an agent that stopped reading.
    pipe.connection = -1;  // the same handle as the listener, closed once below
    close_if_open(pipe.listener);
    close_if_open(pipe.event);
}

bool create_control_block(const char* name, SharedBlock& block) {
    block = {-1, nullptr, {}};
    if (name[0] == '\0' || std::strlen(name) >= sizeof block.name) return false;
    std::strcpy(block.name, name);
    HANDLE mapping = nullptr;
    void* view = map_paging_file_block(name, control_block_size, mapping);
    if (view == nullptr) return false;
    block.handle = as_value(mapping);
    block.bytes = static_cast<volatile uint8_t*>(view);
    // A block still held open by an agent of an earlier run may hold its 'E'.
    block.bytes[0] = 0;
    return true;
}

void close_control_block(SharedBlock& block) {
    if (block.bytes != nullptr) UnmapViewOfFile(const_cast<uint8_t*>(block.bytes));
    close_if_open(block.handle);
    block.bytes = nullptr;
    block.name[0] = '\0';
}

namespace {

// Appends one argument to a command line, quoted by the rules the C runtime parses with.
bool append_argument(wchar_t* line, size_t capacity, const wchar_t* argument) {
    size_t at = wcslen(line);
    auto put = [&](wchar_t c) {
        if (at + 1 >= capacity) return false;
        line[at++] = c;
        line[at] = L'\0';
        return true;
    };
    if (at > 0 && !put(L' ')) return false;
    if (!put(L'"')) return false;
    size_t backslashes = 0;
    for (const wchar_t* c = argument; *c != L'\0'; ++c) {
        if (*c == L'\\') {
            ++backslashes;
            if (!put(L'\\')) return false;
            continue;
        }
        if (*c == L'"') {
            for (size_t i = 0; i < backslashes + 1; ++i)
                if (!put(L'\\')) return false;
        }
        backslashes = 0;
        if (!put(*c)) return false;
    }
    for (size_t i = 0; i < backslashes; ++i)
        if (!put(L'\\')) return false;
    return put(L'"');
}

HANDLE open_inheritable(const char* path, bool for_writing) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    wchar_t wide[1024];
    if (path == nullptr) {
        std::wcscpy(wide, L"NUL");
    } else if (!widen(path, wide, 1024)) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(wide, for_writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       for_writing && path != nullptr ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool start_child_args(const char* program, const char* const* args, int arg_count,
                      const char* stderr_path, ChildProcess& child, const char* stdout_path) {
    child = {-1, -1, -1, false};
    if (arg_count < 0 || arg_count > 8) return false;
    wchar_t line[8192];  // writable: CreateProcessW may change the command line in place
    wchar_t wide[1024];
    line[0] = L'\0';
    if (!widen(program, wide, 1024) || !append_argument(line, 8192, wide)) return false;
    for (int i = 0; i < arg_count; ++i)
        if (!widen(args[i], wide, 1024) || !append_argument(line, 8192, wide)) return false;
    wchar_t application[1024];
    widen(program, application, 1024);

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    HANDLE input = open_inheritable(nullptr, false);
    HANDLE output = open_inheritable(stdout_path, true);
    HANDLE error =
        stderr_path != nullptr ? open_inheritable(stderr_path, true) : INVALID_HANDLE_VALUE;
    bool own_error = error != INVALID_HANDLE_VALUE;
    if (stderr_path == nullptr) {
        // Share our own standard error, inheritable for the moment of the start.
        if (DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE),
                            GetCurrentProcess(), &error, 0, TRUE, DUPLICATE_SAME_ACCESS))
            own_error = true;
        else
            error = nullptr;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    const bool handles_ready = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
                               (stderr_path == nullptr || own_error);
    const bool started = handles_ready && CreateProcessW(application, line, nullptr, nullptr, TRUE,
                                                         CREATE_SUSPENDED | CREATE_NO_WINDOW,
                                                         nullptr, nullptr, &startup, &process) != 0;
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (own_error) CloseHandle(error);
    if (!started) {
        CloseHandle(job);
        return false;
    }
    // Into the job before it runs a single instruction, so nothing it starts escapes.
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    child.id = static_cast<intptr_t>(process.dwProcessId);
    child.handle = as_value(process.hProcess);
    child.job = as_value(job);
    child.running = true;
    return true;
}

bool wait_child(ChildProcess& child, int timeout_ms, int* exit_code) {
    if (!child.running) return true;
    if (WaitForSingleObject(as_handle(child.handle), static_cast<DWORD>(timeout_ms)) !=
        WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(as_handle(child.handle), &code);
    if (exit_code != nullptr) *exit_code = static_cast<int>(code);
    child.running = false;
    close_if_open(child.handle);
    close_if_open(child.job);  // kill-on-close ends whatever the agent left behind
    return true;
}

void kill_child(ChildProcess& child) {
    if (child.running) {
        TerminateJobObject(as_handle(child.job), 1);
        WaitForSingleObject(as_handle(child.handle), INFINITE);
        child.running = false;
    }
    close_if_open(child.handle);
    close_if_open(child.job);
}

int64_t monotonic_ms() {
    return static_cast<int64_t>(GetTickCount64());
}

void sleep_ms(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}

int current_process_id() {
    return static_cast<int>(GetCurrentProcessId());
}

}  // namespace platform
