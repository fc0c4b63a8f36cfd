// The host's end of an agent connection: the pipe server, the control block it owns,
// and the agent processes it starts. Used by the local match host and the link tests.
// Backends: platform/posix/ and platform/win/.
#pragma once

#include <cstdint>

namespace platform {

// Server end of one agent's pipe, named after the agent's match id.
struct HostPipe {
    intptr_t listener;    // the listening endpoint (Linux socket; Windows pipe instance)
    intptr_t connection;  // the connected agent, or -1
    intptr_t event;       // Windows overlapped-I/O event; unused on Linux
};

// Creates the pipe that `tamo_agent <match_id>` opens. False when it cannot be created.
bool create_host_pipe(const char* match_id, HostPipe& pipe);
// Waits up to timeout_ms for the agent to connect. On Linux the peer must run as our user.
bool accept_agent(HostPipe& pipe, int timeout_ms);
// Reads up to `size` bytes, waiting at most timeout_ms for the first one.
// Returns the count read (>0), 0 on timeout, -1 when the agent has gone.
int read_some(HostPipe& pipe, void* buffer, int size, int timeout_ms);
// Reads exactly `size` bytes unless the agent goes or the deadline passes; returns the count read.
int read_exact(HostPipe& pipe, void* buffer, int size, int timeout_ms);
// Writes all bytes; false when the agent has gone. Never raises SIGPIPE.
bool write_all(HostPipe& pipe, const void* bytes, int size);
void close_host_pipe(HostPipe& pipe);

// The 4096-byte control block, created (or opened) under `name` and mapped read-write.
struct SharedBlock {
    intptr_t handle;
    volatile uint8_t* bytes;
    char name[96];
};
constexpr int control_block_size = 4096;
bool create_control_block(const char* name, SharedBlock& block);
// Unmaps, closes, and on Linux unlinks the name.
void close_control_block(SharedBlock& block);

// An agent process started by us, in its own process group (Linux, with a parent-death
// signal) or a kill-on-close job object (Windows), so it never outlives us.
struct ChildProcess {
    intptr_t id;      // process id
    intptr_t handle;  // Windows process handle; Linux: unused
    intptr_t job;     // Windows job object; Linux: unused
    bool running;
};
// Starts `program` with the single argument `match_id`; its standard error goes to
// `stderr_path` (standard output is discarded). False when it could not be started.
bool start_child(const char* program, const char* match_id, const char* stderr_path,
                 ChildProcess& child);
// Waits up to timeout_ms for the child to end; true when it has ended (exit code in *code).
bool wait_child(ChildProcess& child, int timeout_ms, int* exit_code);
// Ends the child (and only it) if it is still running, then reaps it.
void kill_child(ChildProcess& child);

// Monotonic milliseconds, and a sleep.
int64_t monotonic_ms();
void sleep_ms(int milliseconds);

}  // namespace platform
