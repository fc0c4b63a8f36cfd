// The pipe on Windows: a byte-mode duplex named pipe. The server's end has one instance (a
// seat's has a spare until its agent is accepted, see seat.cpp) and overlapped I/O, so that
// every wait has a deadline; the client's end makes the plain blocking calls of the match
// platform's own agents. To wait on several server ends at once, each keeps one overlapped
// one-byte read pending, with an event of its own that WaitForMultipleObjects can watch; the
// byte it brings is the first that read_some delivers. (A zero-byte read, or PeekNamedPipe
// in a loop, would either rely on behaviour that differs between Windows and Wine or wake
// without cause.)
// write_some copies what it hands over into the end's own buffer, so that a write the pipe
// cannot take at once may stay pending while the caller reuses its bytes.
#include "platform/pipe.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/clock.h"
#include "platform/win/pipe_internal.h"
#include "platform/win/unicode.h"

namespace platform {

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

// The pipe's name for the wide calls: not empty, and short enough for the system.
bool wide_pipe_name(const char* name, std::wstring& wide) {
    return name[0] != '\0' && widen(name, wide) && wide.size() < max_name_length;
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
        // This operation only: wait_readable's read and write_some's write stay pending.
        CancelIoEx(file, &operation);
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

// The byte the pending read brought, and whatever else has already arrived, without waiting.
Result deliver_held_byte(Pipe* pipe, void* buffer, int size, int& count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    bytes[0] = pipe->byte;
    pipe->byte_held = false;
    count = 1;
    DWORD waiting = 0;
    if (size < 2 || !PeekNamedPipe(pipe->handle, nullptr, 0, nullptr, &waiting, nullptr) ||
        waiting == 0)
        return Result::ok;
    const DWORD wanted =
        waiting < static_cast<DWORD>(size - 1) ? waiting : static_cast<DWORD>(size - 1);
    OVERLAPPED operation = overlapped_on(pipe);
    DWORD got = 0;
    int more = 0;
    if (ReadFile(pipe->handle, bytes + 1, wanted, &got, &operation)) {
        more = static_cast<int>(got);
    } else if (GetLastError() == ERROR_IO_PENDING) {
        finish_overlapped(pipe->handle, operation, no_deadline, more);
    }
    count += more;
    return Result::ok;
}

// Starts the pending one-byte read if none is under way. True when the pipe is ready without
// waiting: a byte is held, or the read ended at once (a closed end shows in read_some).
bool start_waiting_read(Pipe* pipe) {
    if (pipe->byte_held) return true;
    if (pipe->read_pending) return false;
    pipe->waiting = OVERLAPPED{};
    pipe->waiting.hEvent = pipe->read_event;
    ResetEvent(pipe->read_event);
    DWORD got = 0;
    if (ReadFile(pipe->handle, &pipe->byte, 1, &got, &pipe->waiting)) {
        pipe->byte_held = got == 1;
        return true;
    }
    if (GetLastError() != ERROR_IO_PENDING) return true;
    pipe->read_pending = true;
    return false;
}

// The bytes of write_some's copy that the pipe can take at once, in one write.
constexpr int outgoing_capacity = 65536;

// Ends write_some's pending write, which has completed: ok once the pipe took all of it.
Result finish_write_some(Pipe* pipe) {
    DWORD written = 0;
    pipe->write_pending = false;
    if (!GetOverlappedResult(pipe->handle, &pipe->writing, &written, FALSE))
        return failure(GetLastError());
    return Result::ok;
}

// A new instance of the pipe `name`; the first one fixes how many instances it may have.
HANDLE create_instance(const wchar_t* name, DWORD instances, bool first) {
    const DWORD mode =
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    return CreateNamedPipeW(name, mode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, instances,
                            65536, 65536, 0, nullptr);
}

void close_handle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

// The server's end of `name` with `instances` instances (1 or 2), each with its own event.
Result create_server(const char* name, DWORD instances, Pipe*& server) {
    server = nullptr;
    std::wstring wide;
    if (!wide_pipe_name(name, wide)) return Result::failed;
    HANDLE events[3] = {CreateEventW(nullptr, TRUE, FALSE, nullptr),
                        CreateEventW(nullptr, TRUE, FALSE, nullptr),
                        instances > 1 ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr};
    HANDLE handle = create_instance(wide.c_str(), instances, true);
    HANDLE spare = instances > 1 && handle != INVALID_HANDLE_VALUE
                       ? create_instance(wide.c_str(), instances, false)
                       : nullptr;
    const bool made = events[0] != nullptr && events[1] != nullptr &&
                      (instances == 1 || events[2] != nullptr) && handle != INVALID_HANDLE_VALUE &&
                      spare != INVALID_HANDLE_VALUE;
    if (made) {
        server = new (std::nothrow) Pipe{};
        if (server != nullptr) {
            server->handle = handle;
            server->event = events[0];
            server->read_event = events[1];
            server->spare = spare;
            server->spare_event = events[2];
            return Result::ok;
        }
    }
    close_handle(spare);
    close_handle(handle);
    for (HANDLE& event : events) close_handle(event);
    return Result::failed;
}

}  // namespace

Result create_pipe_server(const char* name, Pipe*& server) {
    // One instance: the pipe belongs to exactly one client, and a second one is refused.
    return create_server(name, 1, server);
}

Result create_pipe_with_spare(const char* name, Pipe*& server) {
    return create_server(name, 2, server);
}

Result accept_pipe_client(Pipe* server, int timeout_ms) {
    if (server->connected) return Result::ok;
    if (server->spare != nullptr) return Result::failed;  // its clients are checked first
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
    std::wstring wide;
    if (!wide_pipe_name(name, wide)) return Result::failed;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Result::failed;
    client = new (std::nothrow) Pipe{};
    if (client != nullptr) {
        client->handle = handle;
        client->connected = true;
        return Result::ok;
    }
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
    if (pipe->read_pending) {
        if (WaitForSingleObject(pipe->read_event, wait_time(timeout_ms)) != WAIT_OBJECT_0)
            return Result::timeout;  // the read stays pending for the next call
        pipe->read_pending = false;
        if (!GetOverlappedResult(pipe->handle, &pipe->waiting, &got, FALSE))
            return failure(GetLastError());
        pipe->byte_held = got == 1;
    }
    if (pipe->byte_held) return deliver_held_byte(pipe, buffer, size, count);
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
    // Bytes that write_some handed over go first.
    if (pipe->write_pending) {
        const int wait = timeout_ms == no_deadline ? no_deadline : remaining_ms(deadline);
        if (WaitForSingleObject(pipe->write_event, wait_time(wait)) != WAIT_OBJECT_0)
            return Result::timeout;
        const Result pending = finish_write_some(pipe);
        if (pending != Result::ok) return pending;
    }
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

Result write_some(Pipe* pipe, const void* bytes, int size, int& sent) {
    sent = 0;
    if (pipe->event == nullptr || size < 0) return Result::failed;
    if (!pipe->connected) return Result::gone;
    if (pipe->write_pending) {
        if (WaitForSingleObject(pipe->write_event, 0) != WAIT_OBJECT_0) return Result::ok;
        const Result pending = finish_write_some(pipe);
        if (pending != Result::ok) return pending;
    }
    if (size == 0) return Result::ok;
    if (pipe->outgoing == nullptr) {
        pipe->outgoing = new (std::nothrow) uint8_t[outgoing_capacity];
        if (pipe->outgoing == nullptr) return Result::failed;
    }
    if (pipe->write_event == nullptr) {
        pipe->write_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (pipe->write_event == nullptr) return Result::failed;
    }
    // Our own copy: a write the pipe cannot take at once stays pending with it, and the
    // caller's buffer is free again.
    const int taken = size < outgoing_capacity ? size : outgoing_capacity;
    std::memcpy(pipe->outgoing, bytes, static_cast<size_t>(taken));
    pipe->writing = OVERLAPPED{};
    pipe->writing.hEvent = pipe->write_event;
    ResetEvent(pipe->write_event);
    DWORD written = 0;
    if (!WriteFile(pipe->handle, pipe->outgoing, static_cast<DWORD>(taken), &written,
                   &pipe->writing)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return failure(error);
        pipe->write_pending = true;
    }
    sent = taken;
    return Result::ok;
}

Result wait_readable(Pipe* const* pipes, int count, int timeout_ms, bool* ready) {
    if (count < 0 || count > max_waited_pipes) return Result::failed;
    HANDLE events[max_waited_pipes];
    int slots[max_waited_pipes];
    int waited = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        ready[i] = false;
        Pipe* pipe = pipes[i];
        if (pipe == nullptr || pipe->event == nullptr || !pipe->connected) continue;
        if (start_waiting_read(pipe)) {
            ready[i] = any = true;
            continue;
        }
        events[waited] = pipe->read_event;
        slots[waited++] = i;
    }
    if (any) return Result::ok;
    if (waited == 0) {
        if (timeout_ms != no_deadline) Sleep(static_cast<DWORD>(timeout_ms));
        return Result::timeout;
    }
    const DWORD woke =
        WaitForMultipleObjects(static_cast<DWORD>(waited), events, FALSE, wait_time(timeout_ms));
    if (woke == WAIT_TIMEOUT) return Result::timeout;
    if (woke >= WAIT_OBJECT_0 + static_cast<DWORD>(waited)) return Result::failed;
    for (int k = 0; k < waited; ++k)
        ready[slots[k]] = WaitForSingleObject(events[k], 0) == WAIT_OBJECT_0;
    return Result::ok;
}

void close_pipe(Pipe*& pipe) {
    if (pipe == nullptr) return;
    if (pipe->read_pending) {
        // The pending read writes into the handle's record: it must end before that goes.
        DWORD unused = 0;
        CancelIoEx(pipe->handle, &pipe->waiting);
        GetOverlappedResult(pipe->handle, &pipe->waiting, &unused, TRUE);
    }
    if (pipe->write_pending) {
        // So does write_some's, which reads from the record's copy of the bytes.
        DWORD unused = 0;
        CancelIoEx(pipe->handle, &pipe->writing);
        GetOverlappedResult(pipe->handle, &pipe->writing, &unused, TRUE);
    }
    if (pipe->read_event != nullptr) CloseHandle(pipe->read_event);
    close_handle(pipe->write_event);
    delete[] pipe->outgoing;
    close_handle(pipe->spare);
    close_handle(pipe->spare_event);
    // Closed without a flush or disconnect: neither may wait on an end that stopped reading.
    CloseHandle(pipe->handle);
    if (pipe->event != nullptr) CloseHandle(pipe->event);
    delete pipe;
    pipe = nullptr;
}

}  // namespace platform
