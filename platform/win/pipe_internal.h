// The Windows backend's pipe end, shared with the seats, which check each client before it
// becomes the pipe's connection.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/pipe.h"
#include "platform/result.h"

namespace platform {

struct Pipe {
    HANDLE handle = nullptr;
    HANDLE event = nullptr;  // the server's overlapped-I/O event; null on the client's end
    bool connected = false;  // the server's end, once its client has come
    // The read that wait_readable leaves pending, and the byte it brought.
    HANDLE read_event = nullptr;
    OVERLAPPED waiting{};
    bool read_pending = false;
    bool byte_held = false;
    uint8_t byte = 0;
    // write_some's write, which may stay pending with its own copy of the bytes until the
    // client reads; made on first use.
    HANDLE write_event = nullptr;
    OVERLAPPED writing{};
    bool write_pending = false;
    uint8_t* outgoing = nullptr;
    // A seat's pipe, until its client is accepted: a second instance that listens while a
    // client of the first is checked, with its own overlapped-I/O event. Null otherwise.
    HANDLE spare = nullptr;
    HANDLE spare_event = nullptr;
};

// A server's end whose name has two instances, both listening, so that a client turned
// away cannot keep the rightful one out while it holds an instance. Clients are taken with
// accept_agent (accept_pipe_client refuses such a pipe); once one is accepted, the other
// instance is closed and nobody else can connect.
Result create_pipe_with_spare(const char* name, Pipe*& server);

}  // namespace platform
