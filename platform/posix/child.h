// Inside the Linux backend: a child process and how it is started, shared by plain children
// (process.cpp) and agents in their sandbox (seat.cpp).
#pragma once

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include "platform/process.h"

namespace platform {

struct AgentCell;

struct Process {
    pid_t id;  // also its process group's
    bool running;
    int exit_code;    // once it has ended
    int errors_read;  // the read end of its standard error, when captured; else -1
    bool sandboxed;
    uid_t user;  // the user it runs as, seen from here
    // The kept sandbox it plays in, whose warden starts and ends it (id is then -1); null
    // for a process of our own.
    AgentCell* cell;
};

// The three descriptors a child starts with, opened (close-on-exec) before the fork, and the
// read end of a captured standard error (-1 when not captured).
struct ChildStreams {
    int input;
    int output;
    int error;
    int errors_read;
};
// failed when one cannot be opened; whatever was opened is closed again.
Result open_child_streams(const char* stdin_path, const char* stdout_path, const char* stderr_path,
                          bool capture_errors, ChildStreams& streams);

// What the child does between fork and exec beyond its streams and its process group, all
// prepared before the fork: after it only async-signal-safe calls are allowed, since the
// parent may run other threads.
struct ChildSetup {
    // Enters a new network namespace (and a user namespace of its own when we are not root,
    // mapping our ids to themselves), then, as root, becomes `user`/`group`.
    bool own_network;
    bool drop_to_user;
    uid_t user;
    gid_t group;
    char uid_map[32];  // "U U 1", for the user namespace when we are not root
    char gid_map[32];
    // A listening stream socket at this address, made in the child's network namespace as
    // its user and handed back to the parent; length 0 for none.
    sockaddr_un listen_address;
    socklen_t listen_length;
    // Resource limits set in the child; RLIM_INFINITY leaves one as it is.
    rlim_t memory_bytes;
    rlim_t open_files;
    rlim_t file_bytes;
    char* const* environment;  // null: ours
    int kept_descriptors[2];   // descriptors the program inherits beyond its streams, or -1
};

ChildSetup plain_child_setup();

// Starts `program` with `argv` (argv[0] included, null-terminated) in its own process group
// with a parent-death signal, with `streams` as its standard streams (closed here either
// way) and nothing else of ours. With setup.listen_length, `listener` receives the socket.
Result start_child(const char* program, char* const* argv, ChildStreams& streams,
                   const ChildSetup& setup, Process*& process, int& listener);

}  // namespace platform
