// The agent's side of the conversation with the match host: the entry, the connection and
// registration, the control loop on the main thread and the turn loop on the decision thread.
// The same code on every platform; the operating system stays behind platform/.
#pragma once

#include <atomic>

#include "link/turn.h"
#include "platform/pipe.h"
#include "platform/thread.h"

// The agent's one set of records: the pipe, written by the main thread before the decision
// thread exists (its creation orders the writes) and then used only by that thread, and the
// decision thread's buffers, fixed and reused every turn, never allocated.
struct Agent {
    platform::Pipe* host_pipe;
    DecideFn decide;
    TurnMemory memory;
    alignas(WorldState) uint8_t receive_buffer[sizeof(WorldState)];
    WorldState state_copy;
    CommandRecord command;
    // Set by whichever thread finds the host gone; the control loop then ends the agent as on
    // 'E'. Lock-free: the decision thread takes no lock the main thread may need.
    std::atomic<bool> host_gone;
};
static_assert(std::atomic<bool>::is_always_lock_free);

// The program's whole body, with its arguments in UTF-8 (platform/arguments.h). argv[1] is the
// match id; exactly one argument is required. Returns 0 when there is no host to play for;
// otherwise ends the process itself with 0.
int run_agent(int argc, const char* const* argv, DecideFn decide);

// Opens the host's pipe for the (valid) match id. False when it cannot be opened.
bool connect_host(Agent& agent, const char* match_id);

// Greeting, then the registration record. Nothing is read from the host.
void register_team(Agent& agent);

// Obeys the control byte ('S' suspend, 'R' resume, once per signal) until 'E', or until the
// decision thread has found the host gone; returns with that thread suspended.
void control_loop(Agent& agent, platform::Thread* decision_thread,
                  const volatile uint8_t* control_byte);

// The decision thread's body, with the Agent as its context: request, read, decide and answer
// for every new tick. Returns only when the host has gone.
void turn_loop(void* agent);
