// Inside the Linux backend: a kept sandbox seen from the host, which orders its warden to
// start and end one game's agent after another (the warden's side is warden.cpp).
#pragma once

#include <string>

#include "platform/posix/child.h"
#include "platform/seat.h"

namespace platform {

// bubblewrap's command line and descriptors for a sandbox: made by seat.cpp for an agent of
// its own and for a cell's warden alike.
struct SandboxRoom {
    const AgentCage* cage;
    const char* match_id;     // the agent's argument (an agent's own sandbox)
    const char* cell_folder;  // the host's block folder of a cell; null for an agent's own
    const char* warden;       // the warden's program, for a cell
    int control;              // the warden's end of the cell's socket, for a cell
};

// Starts bubblewrap for `program` (an absolute path) in the room: the agent itself, or the
// warden of a cell. With a pipe named in the cage (an agent's own sandbox), `listener`
// receives its listening socket.
Result start_bubblewrap(const std::string& program, const SandboxRoom& room, Process*& process,
                        int& listener);

// The user a sandbox's processes run as, seen from here.
uid_t sandbox_user();

// The size of an agent's private /tmp under `limits`.
int64_t private_tmp_bytes(const AgentLimits& limits);

// Where a control block named `block_name` lies here.
std::string block_path(const char* block_name);

// Makes the block the sandbox's user's, as a root host must for the agent to open it
// read-write; false when it cannot.
bool give_block_to_sandbox(const char* block_name);

// Starts `program`'s agent for one game in the kept sandbox `*cage.cell`, made first (or
// again) when needed. `served` is false when no kept sandbox can serve the program (one made
// for it never started a game: bubblewrap could not set it up, say); the caller then starts
// the agent in a sandbox of its own, which fails, if it does, as the agent's own fault.
Result start_in_cell(const std::string& program, const char* match_id, const AgentCage& cage,
                     Process*& process, Pipe*& server, bool& served);

// wait_process and stop_process for a game in a cell.
Result wait_cell_game(Process* process, int timeout_ms, int& exit_code);
Result stop_cell_game(Process* process);

}  // namespace platform
