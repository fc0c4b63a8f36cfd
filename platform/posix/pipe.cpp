// The pipe on Linux: a Unix stream socket in the abstract namespace, at an address made of
// one NUL byte and the pipe's name, e.g. "\\.\pipe\TAMO1234-0\". The namespace has no
// permissions, so both ends check that the other runs as our user.
#include "platform/pipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/posix/pipe_end.h"

namespace platform {

// Builds an abstract-namespace address: sun_path[0] stays zero and the name's bytes follow. The
// length counts no trailing NUL, because Linux matches an abstract name by exactly those bytes.
// Example: a 20-byte name gives length offsetof(sun_path) + 21. With Linux's 108-byte sun_path,
// names of up to 107 bytes fit.
bool pipe_address(const char* name, sockaddr_un& address, socklen_t& length) {
    const size_t size = std::strlen(name);
    if (size == 0 || 1 + size > sizeof address.sun_path) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name, size);  // sun_path[0] stays NUL
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return true;
}

// Returns the socket only when both bind and listen succeed; otherwise it is closed so a failed
// attempt holds nothing. bind fails, for instance, when another socket already holds the same
// abstract name.
int listen_at(const sockaddr_un& address, socklen_t length, int backlog) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        listen(fd, backlog) == 0)
        return fd;
    close(fd);
    return -1;
}

// Callers here pass one descriptor and -1 for the other. If allocation fails, the listener is
// closed when it is open, else the connection, so the caller's descriptor is not leaked.
Result adopt_pipe(int listener, int connection, Pipe*& pipe) {
    pipe = new (std::nothrow) Pipe{listener, connection};
    if (pipe != nullptr) return Result::ok;
    close(listener >= 0 ? listener : connection);
    return Result::failed;
}

// The deadline is fixed once, so polls repeated after EINTR or after a failed accept4 shrink the
// wait instead of restarting it. accept4 can fail after poll reported a client, for example when
// that client already left; the loop then polls again.
Result take_client(int listener, int timeout_ms, int& connection) {
    connection = -1;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        pollfd waiting{listener, POLLIN, 0};
        const int ready = poll(&waiting, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Result::failed;
        if (ready == 0) return Result::timeout;
        connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) return Result::ok;
        // A failed accept with no time left ends as a timeout rather than another poll.
        if (remaining_ms(deadline) == 0) return Result::timeout;
    }
}

namespace {

// SO_PEERCRED gives the peer's credentials as of its connect or listen. Any process on the host
// can reach an abstract name, so a uid other than our effective uid is refused. A failed
// getsockopt also counts as not ours.
bool is_our_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

bool is_gone(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN || error == ESHUTDOWN;
}

// Callers pass errno straight after the failing call, before anything can overwrite it.
Result failure(int error) {
    if (error == EINTR) return Result::interrupted;
    return is_gone(error) ? Result::gone : Result::failed;
}

void close_if_open(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

// A backlog of 1 is used because the server serves a single client. On any failure, server stays
// null.
Result create_pipe_server(const char* name, Pipe*& server) {
    server = nullptr;
    sockaddr_un address{};
    socklen_t length = 0;
    const int fd = pipe_address(name, address, length) ? listen_at(address, length, 1) : -1;
    if (fd < 0) return Result::failed;
    return adopt_pipe(fd, -1, server);
}

// An already-connected server returns ok at once, so repeated calls are harmless. A client of
// another user is closed and the loop waits again under the same deadline, so rejected clients
// never lengthen the total wait.
Result accept_pipe_client(Pipe* server, int timeout_ms) {
    if (server->connection >= 0) return Result::ok;
    if (server->listener < 0) return Result::failed;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        int fd = -1;
        const Result taken = take_client(server->listener, remaining_ms(deadline), fd);
        if (taken != Result::ok) return taken;
        if (is_our_user(fd)) {
            server->connection = fd;
            // Like a one-instance Windows pipe: a second client of this name finds nothing.
            close_if_open(server->listener);
            return Result::ok;
        }
        close(fd);
    }
}

// The same user check runs on this end, so a server of another user holding the name is refused.
Result connect_pipe(const char* name, Pipe*& client) {
    client = nullptr;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!pipe_address(name, address, length)) return Result::failed;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Result::failed;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || !is_our_user(fd)) {
        close(fd);
        return Result::failed;
    }
    return adopt_pipe(-1, fd, client);
}

// Reads at most size bytes; count stays 0 unless the result is ok.
Result read_some(Pipe* pipe, void* buffer, int size, int& count, int timeout_ms) {
    count = 0;
    if (pipe->connection < 0) return Result::gone;
    if (timeout_ms == no_deadline) {
        // One plain blocking read; the caller decides what follows an interrupted one.
        const ssize_t got = read(pipe->connection, buffer, static_cast<size_t>(size));
        if (got > 0) {
            count = static_cast<int>(got);
            return Result::ok;
        }
        return got == 0 ? Result::gone : failure(errno);
    }
    // With a bound, recv uses MSG_DONTWAIT after poll, so a readiness that turns out empty loops
    // back to poll instead of blocking past the deadline.
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        pollfd waiting{pipe->connection, POLLIN, 0};
        const int ready = poll(&waiting, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Result::failed;
        if (ready == 0) return Result::timeout;
        const ssize_t got = recv(pipe->connection, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
        if (got > 0) {
            count = static_cast<int>(got);
            return Result::ok;
        }
        if (got == 0) return Result::gone;  // the other end closed
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return failure(errno);
    }
}

// ready must have room for count entries. A server still waiting for a client is watched through
// its listener, so readiness there means a client can be taken.
Result wait_readable(Pipe* const* pipes, int count, int timeout_ms, bool* ready) {
    if (count < 0 || count > max_waited_pipes) return Result::failed;
    pollfd waiting[max_waited_pipes];
    for (int i = 0; i < count; ++i) {
        ready[i] = false;
        const Pipe* pipe = pipes[i];
        // poll skips a negative descriptor: a null entry waits on nothing.
        const int fd = pipe == nullptr         ? -1
                       : pipe->connection >= 0 ? pipe->connection
                                               : pipe->listener;
        waiting[i] = pollfd{fd, POLLIN, 0};
    }
    const bool bounded = timeout_ms != no_deadline;
    // Without a bound the deadline is computed but unused; poll gets -1 and waits indefinitely.
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        const int found =
            poll(waiting, static_cast<nfds_t>(count), bounded ? remaining_ms(deadline) : -1);
        if (found < 0 && errno == EINTR) continue;
        if (found < 0) return Result::failed;
        if (found == 0) return Result::timeout;
        // Any revents, including hang-up or error, marks the entry ready, so a closed peer wakes
        // the caller; its next read then reports gone.
        for (int i = 0; i < count; ++i) ready[i] = waiting[i].revents != 0;
        return Result::ok;
    }
}

// Without a bound, blocking sends run until every byte is out. With a bound, sends are
// non-blocking and EAGAIN waits for POLLOUT within the remaining time. A timeout can leave part of
// the bytes already sent.
Result write_all(Pipe* pipe, const void* bytes, int size, int timeout_ms) {
    if (pipe->connection < 0) return Result::gone;
    const bool bounded = timeout_ms != no_deadline;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    // MSG_NOSIGNAL: an end that has gone must not take this process down with SIGPIPE.
    const int flags = bounded ? MSG_NOSIGNAL | MSG_DONTWAIT : MSG_NOSIGNAL;
    const auto* next = static_cast<const uint8_t*>(bytes);
    size_t left = static_cast<size_t>(size);
    while (left > 0) {
        const ssize_t sent = send(pipe->connection, next, left, flags);
        if (sent > 0) {
            next += sent;
            left -= static_cast<size_t>(sent);
            continue;
        }
        // A zero-byte send with bytes left makes no progress, so it fails instead of looping
        // forever.
        if (sent == 0) return Result::failed;
        if (errno == EINTR) continue;
        if (bounded && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{pipe->connection, POLLOUT, 0};
            const int wait = remaining_ms(deadline);
            if (wait == 0 || poll(&waiting, 1, wait) == 0) return Result::timeout;
            continue;
        }
        return failure(errno);
    }
    return Result::ok;
}

// Never blocks, so sent may be fewer than size. A full socket buffer returns ok with sent 0, and
// the caller must offer the rest again later.
Result write_some(Pipe* pipe, const void* bytes, int size, int& sent) {
    sent = 0;
    if (pipe->connection < 0) return Result::gone;
    for (;;) {
        const ssize_t taken =
            send(pipe->connection, bytes, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (taken >= 0) {
            sent = static_cast<int>(taken);
            return Result::ok;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Result::ok;
        if (errno != EINTR) return failure(errno);
    }
}

// Either descriptor may already be -1. Nulling the caller's pointer makes a second close_pipe a
// no-op.
void close_pipe(Pipe*& pipe) {
    if (pipe == nullptr) return;
    close_if_open(pipe->connection);
    close_if_open(pipe->listener);
    delete pipe;
    pipe = nullptr;
}

}  // namespace platform
