// The pipe on Windows: a byte-mode duplex named pipe. The server's end has one instance and
// overlapped I/O, so that every wait has a deadline; the client's end makes the plain
// blocking calls of the match platform's own agents.
#include "platform/pipe.h"

#include <windows.h>

#include <cstdint>
#include <new>

#include "platform/clock.h"

namespace platform {

struct Pipe {
    HANDLE handle;
    HANDLE event;    // the server's overlapped-I/O event; null on the client's end
    bool connected;  // the server's end, once its client has come
};

namespace {

constexpr int max_name_length = 256;

// The errors of a pipe whose other end has been closed or disconnected.
bool is_gone(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ||
           error == ERROR_NO_DATA;
}

Result failure(DWORD error) {
    return is_gone(error) ? Result::gone : Result::failed;
}

bool widen(const char* name, wchar_t (&wide)[max_name_length]) {
    return name[0] != '\0' && MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, max_name_length) > 0;
}

DWORD wait_time(int timeout_ms) {
    return timeout_ms == no_deadline ? INFINITE : static_cast<DWORD>(timeout_ms);
}

// Waits for an overlapped operation; on timeout it is cancelled. ok with the bytes moved, or
// timeout when none were, or the operation's failure.
Result finish_overlapped(HANDLE file, OVERLAPPED& operation, int timeout_ms, int& count) {
    DWORD moved = 0;
    count = 0;
    if (WaitForSingleObject(operation.hEvent, wait_time(timeout_ms)) != WAIT_OBJECT_0) {
        CancelIo(file);
        // The operation may have completed just before the cancel: keep what it delivered.
        if (!GetOverlappedResult(file, &operation, &moved, TRUE)) {
            const DWORD error = GetLastError();
            return error == ERROR_OPERATION_ABORTED ? Result::timeout : failure(error);
        }
    } else if (!GetOverlappedResult(file, &operation, &moved, FALSE)) {
        return failure(GetLastError());
    }
    count = static_cast<int>(moved);
    return count > 0 ? Result::ok : Result::timeout;
}

OVERLAPPED overlapped_on(const Pipe* pipe) {
    OVERLAPPED operation{};
    operation.hEvent = pipe->event;
    ResetEvent(operation.hEvent);
    return operation;
}

}  // namespace

Result create_pipe_server(const char* name, Pipe*& server) {
    server = nullptr;
    wchar_t wide[max_name_length];
    if (!widen(name, wide)) return Result::failed;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) return Result::failed;
    // One instance: the pipe belongs to exactly one client, and a second one is refused.
    HANDLE handle = CreateNamedPipeW(
        wide, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        server = new (std::nothrow) Pipe{handle, event, false};
        if (server != nullptr) return Result::ok;
        CloseHandle(handle);
    }
    CloseHandle(event);
    return Result::failed;
}

Result accept_pipe_client(Pipe* server, int timeout_ms) {
    if (server->connected) return Result::ok;
    OVERLAPPED operation = overlapped_on(server);
    bool connected = ConnectNamedPipe(server->handle, &operation) != 0;
    Result result = Result::failed;
    if (!connected) {
        const DWORD error = GetLastError();
        DWORD unused = 0;
        if (error == ERROR_PIPE_CONNECTED) {
            connected = true;
        } else if (error == ERROR_IO_PENDING) {
            if (WaitForSingleObject(operation.hEvent, wait_time(timeout_ms)) == WAIT_OBJECT_0) {
                connected = GetOverlappedResult(server->handle, &operation, &unused, FALSE) != 0;
            } else {
                CancelIo(server->handle);
                connected = GetOverlappedResult(server->handle, &operation, &unused, TRUE) != 0;
                if (!connected && GetLastError() == ERROR_OPERATION_ABORTED)
                    result = Result::timeout;
            }
        }
    }
    if (connected) server->connected = true;  // a pipe instance is its own connection
    return connected ? Result::ok : result;
}

Result connect_pipe(const char* name, Pipe*& client) {
    client = nullptr;
    wchar_t wide[max_name_length];
    if (!widen(name, wide)) return Result::failed;
    HANDLE handle = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Result::failed;
    client = new (std::nothrow) Pipe{handle, nullptr, true};
    if (client != nullptr) return Result::ok;
    CloseHandle(handle);
    return Result::failed;
}

Result read_some(Pipe* pipe, void* buffer, int size, int& count, int timeout_ms) {
    count = 0;
    DWORD got = 0;
    if (pipe->event == nullptr) {
        // The client's end: one blocking read, without a deadline.
        if (timeout_ms != no_deadline) return Result::failed;
        if (!ReadFile(pipe->handle, buffer, static_cast<DWORD>(size), &got, nullptr))
            return failure(GetLastError());
        count = static_cast<int>(got);
        return count > 0 ? Result::ok : Result::failed;
    }
    if (!pipe->connected) return Result::gone;
    OVERLAPPED operation = overlapped_on(pipe);
    if (ReadFile(pipe->handle, buffer, static_cast<DWORD>(size), &got, &operation)) {
        count = static_cast<int>(got);
        return count > 0 ? Result::ok : Result::gone;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) return failure(error);
    return finish_overlapped(pipe->handle, operation, timeout_ms, count);
}

Result write_all(Pipe* pipe, const void* bytes, int size, int timeout_ms) {
    const auto* next = static_cast<const uint8_t*>(bytes);
    int left = size;
    if (pipe->event == nullptr) {
        // The client's end: blocking writes, without a deadline.
        if (timeout_ms != no_deadline) return Result::failed;
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(pipe->handle, next, static_cast<DWORD>(left), &written, nullptr))
                return failure(GetLastError());
            if (written == 0) return Result::failed;
            next += written;
            left -= static_cast<int>(written);
        }
        return Result::ok;
    }
    if (!pipe->connected) return Result::gone;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    while (left > 0) {
        OVERLAPPED operation = overlapped_on(pipe);
        DWORD count = 0;
        int written = 0;
        if (WriteFile(pipe->handle, next, static_cast<DWORD>(left), &count, &operation)) {
            written = static_cast<int>(count);
        } else if (GetLastError() == ERROR_IO_PENDING) {
            const int wait = timeout_ms == no_deadline ? no_deadline : remaining_ms(deadline);
            const Result result = finish_overlapped(pipe->handle, operation, wait, written);
            if (result != Result::ok) return result;
        } else {
            return failure(GetLastError());
        }
        if (written <= 0) return Result::failed;
        next += written;
        left -= written;
    }
    return Result::ok;
}

void close_pipe(Pipe*& pipe) {
    if (pipe == nullptr) return;
    // Closed without a flush or disconnect: neither may wait on an end that stopped reading.
    CloseHandle(pipe->handle);
    if (pipe->event != nullptr) CloseHandle(pipe->event);
    delete pipe;
    pipe = nullptr;
}

}  // namespace platform
