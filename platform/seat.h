// A seat's agent: a program of somebody else's, started in a cage of its own together with
// the pipe that only it may connect to.
#pragma once

#include <cstdint>

#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/result.h"

namespace platform {

// What an agent may use; 0 leaves a limit unset.
struct AgentLimits {
    int32_t processes;     // processes at once: in its sandbox (Linux), in its job (Windows)
    int64_t memory_bytes;  // Linux: address space per process; Windows: the job's memory
    int32_t open_files;    // Linux: descriptors per process
    int64_t file_bytes;    // Linux: the largest file it may write, its private /tmp included
};

enum class Isolation {
    none,     // its own process group (Linux) or job (Windows), as the host's own user
    sandbox,  // Linux: bubblewrap in namespaces of its own, as an unprivileged user
};

// A sandbox kept from one game to the next for one agent program (Linux): started once, it
// starts that program's agent for each game in namespaces of the game's own, and nothing of
// one game's agent is left when the next one starts. Used by one thread at a time.
struct AgentCell;

struct AgentCage {
    Isolation isolation;
    const char* pipe_name;   // the seat's pipe: start_agent makes it (Linux: in the sandbox's
                             // network namespace, the only place it can be reached from)
    const char* block_name;  // the seat's control block, made by the host beforehand: in a
                             // sandbox, the only shared memory the agent sees
    AgentLimits limits;
    // Linux, in a sandbox: where the kept sandbox for this seat is, made here (or made again)
    // when there is none, or it serves another program or has failed; null for a sandbox of
    // this agent's own. `warden` is the program that keeps it (tamo_warden).
    AgentCell** cell;
    const char* warden;
};

// Whether a sandbox can be made on this machine: ok, or failed with the reason in `why`
// (a terminated line of up to `size` bytes).
Result probe_sandbox(char* why, int size);

// Makes the seat's pipe and starts `program` with `match_id` as its one argument, in the
// cage: its standard input and output on the null device, its standard error captured for
// read_process_errors. Everything it starts ends with it (kill_process). failed when the
// pipe or the process cannot be made, the sandbox included.
Result start_agent(const char* program, const char* match_id, const AgentCage& cage,
                   Process*& process, Pipe*& server);

// Ends a kept sandbox and all in it; null afterwards. Does nothing with null.
void close_cell(AgentCell*& cell);

// Waits up to timeout_ms for the owner's connection on `server`: ok once a client that is
// the owner, a process of its process group or (in a sandbox) any process inside the
// owner's sandbox (Windows: any process in its job) is connected; timeout when none came.
// A client that is none of those is disconnected at once, its bytes unread, and the call
// returns refused with its process id in `intruder` (0 when unknown); call again to go on
// waiting.
Result accept_agent(Pipe* server, Process* owner, int timeout_ms, int& intruder);

// Whether the agent runs in a sandbox.
bool is_sandboxed(const Process* process);

// The pipe of an attached seat, whose agent a person starts by hand (under a debugger, say):
// made where any process of ours can open it (Linux: our own network namespace; Windows:
// with a spare instance, as start_agent makes it). failed when the name is taken.
Result make_attached_pipe(const char* pipe_name, Pipe*& server);

// accept_agent for an attached seat, which has no process of ours to check a client
// against: the first client that runs as our own user is accepted. Any other is disconnected
// at once, unread, and refused with its process id in `intruder` (0 when unknown).
Result accept_own_user(Pipe* server, int timeout_ms, int& intruder);

}  // namespace platform
