// A duplex byte pipe between a host (the server, which creates it by name) and an agent (the
// client, which opens it). Names are ASCII; on Linux the pipe is a Unix stream socket in the
// abstract namespace, on Windows a named pipe (with one instance; a seat's pipe has a spare,
// platform/seat.h).
#pragma once

#include "platform/result.h"

namespace platform {

struct Pipe;  // one end; defined by each backend

// A wait without a deadline, for timeout_ms arguments.
constexpr int no_deadline = -1;

// The server's end. failed when the name is taken (a pipe has exactly one server and one
// client) or cannot be used.
Result create_pipe_server(const char* name, Pipe*& server);
// Waits up to timeout_ms for the client; ok once connected (also when it already was). On
// Linux only a client of our own user counts, and the name is free again once it connected.
Result accept_pipe_client(Pipe* server, int timeout_ms);

// The client's end: opens the server's existing pipe once, without waiting. failed when it
// cannot be opened; on Linux also when the server runs as another user. On Windows the
// client's end uses plain blocking calls, so its reads and writes take no deadline.
Result connect_pipe(const char* name, Pipe*& client);

// Reads up to `size` bytes, waiting up to timeout_ms for the first; `count` is the number
// read. ok means count > 0; a read interrupted by a signal is failed.
Result read_some(Pipe* pipe, void* buffer, int size, int& count, int timeout_ms = no_deadline);
// Reads exactly `size` bytes within timeout_ms; otherwise the first read's result that was not
// ok, with the bytes read so far in `count`.
Result read_exact(Pipe* pipe, void* buffer, int size, int& count, int timeout_ms = no_deadline);
// Writes all bytes within timeout_ms (an end that stops reading cannot hold us longer).
// Never raises SIGPIPE.
Result write_all(Pipe* pipe, const void* bytes, int size, int timeout_ms = no_deadline);

// Writes as much of `bytes` as the pipe takes now, without waiting: ok with the number taken
// in `sent` (0 when the pipe is full), gone when the other end has closed. The server's end
// only; what is taken is the pipe's, the caller may reuse its buffer at once.
Result write_some(Pipe* pipe, const void* bytes, int size, int& sent);

// Waits up to timeout_ms, asleep in the system, until one of the server ends in `pipes` has
// something for read_some: bytes, or a closed or failed other end (Linux: also a client
// waiting to be accepted); ready[i] says which. A null entry is not waited on. ok when any is
// ready, timeout when none became ready. On Windows only connected ends are waited on: each
// keeps one overlapped one-byte read pending until its next read_some, which delivers that
// byte first, so a wait never loses or reorders bytes.
constexpr int max_waited_pipes = 16;
Result wait_readable(Pipe* const* pipes, int count, int timeout_ms, bool* ready);

// Closes either end without waiting for the other; null afterwards.
void close_pipe(Pipe*& pipe);

}  // namespace platform
