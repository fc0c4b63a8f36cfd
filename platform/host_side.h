// The host's end of an agent connection: the pipe server, the control block it owns,
// and the agent processes it starts. Used by the local match host and the link tests.
// Backends: platform/posix/ and platform/win/.
//
// Changes since the first draft (all compatible with code written against it):
// - write_all takes an optional deadline, so an agent that stops reading cannot hang the host;
// - start_child takes an optional stdout_path, and start_child_args starts a program with
//   any argument list (the tests need no argument, two, or refused ones);
// - create_control_block clears the control byte, since a block left by an earlier run may
//   still hold 'E';
// - on Linux accept_agent closes the listener once an agent is connected, like a Windows
//   pipe with one instance: a second client of the same id then finds no pipe;
// - wait_child reports an end by signal s as 128 + s (Linux); on Windows the exit code is
//   the process's own, e.g. 0xC0000005 (negative as int) for an access violation;
// - current_process_id, for names that must be unique per test run.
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
// Writes all bytes; false when the agent has gone or the bytes could not be written within
// timeout_ms (an agent that stops reading). Never raises SIGPIPE.
bool write_all(HostPipe& pipe, const void* bytes, int size, int timeout_ms = 5000);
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
// `stderr_path` (null: ours), its standard output to `stdout_path` (null: discarded).
// False when it could not be started. Paths are UTF-8. On Linux, call it from a thread
// that lives as long as the host: the parent-death signal follows the starting thread.
bool start_child(const char* program, const char* match_id, const char* stderr_path,
                 ChildProcess& child, const char* stdout_path = nullptr);
// The same with any argument list (at most 8 arguments).
bool start_child_args(const char* program, const char* const* args, int arg_count,
                      const char* stderr_path, ChildProcess& child,
                      const char* stdout_path = nullptr);
// Waits up to timeout_ms for the child to end; true when it has ended (exit code in *code).
bool wait_child(ChildProcess& child, int timeout_ms, int* exit_code);
// Ends the child (and only it) if it is still running, then reaps it.
void kill_child(ChildProcess& child);

// Monotonic milliseconds, and a sleep.
int64_t monotonic_ms();
void sleep_ms(int milliseconds);
int current_process_id();

}  // namespace platform
