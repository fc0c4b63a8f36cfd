// Inside the Linux backend: one end of a pipe, shared by pipe.cpp and seat.cpp, which makes
// a seat's pipe in the agent's own network namespace.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include "platform/pipe.h"

namespace platform {

struct Pipe {
    int listener;    // the server's listening socket until a client is connected, or -1
    int connection;  // the connected socket, or -1
};

// The abstract address that stands for `name`; false when the name is empty or too long.
bool pipe_address(const char* name, sockaddr_un& address, socklen_t& length);

// A listening stream socket (close-on-exec) at `address`; -1 when it cannot be made.
int listen_at(const sockaddr_un& address, socklen_t length, int backlog);

// A Pipe holding the descriptors; on failure the one given is closed.
Result adopt_pipe(int listener, int connection, Pipe*& pipe);

// Takes one waiting client off the listener within timeout_ms: ok with its socket in
// `connection` (close-on-exec), timeout when none came.
Result take_client(int listener, int timeout_ms, int& connection);

}  // namespace platform
