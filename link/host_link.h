// The agent's side of the conversation with the match host: the entry, the connection and
// registration, the control loop on the main thread and the turn loop on the decision thread.
// The same code on every platform; the operating system stays behind platform/agent_side.h.
#pragma once

#include "link/turn.h"
#include "platform/agent_side.h"

// A match id names a pipe and a shared-memory object, so only 1 to 85 letters, digits, '-'
// and '_' are accepted: nothing in it can reach a path separator or another namespace.
constexpr int max_match_id_length = 85;
bool is_valid_match_id(const platform::ArgChar* match_id);

// "\\.\pipe\TAMO" + id + "\". False (and no name) when the id is refused.
bool make_pipe_name(const platform::ArgChar* match_id,
                    platform::ArgChar (&name)[platform::pipe_name_capacity]);

// The control block's name: the id, narrowed, up to its first '-'. The two agents of one
// match (ids <match>-0 and <match>-1) share the block <match>.
void make_control_block_name(const platform::ArgChar* match_id,
                             char (&name)[max_match_id_length + 1]);

// The program's whole body. argv[1] is the match id; exactly one argument is required.
// Always returns 0.
int run_agent(int argc, const platform::ArgChar* const* argv, DecideFn decide);

// Opens the host's pipe for the id (null: no usable id). False when it cannot be opened.
bool connect_host(const platform::ArgChar* match_id);

// Greeting, then the registration record. Nothing is read from the host.
void register_team();

// Creates or opens the control block and maps it. False when that fails.
bool open_control_block(const platform::ArgChar* match_id, platform::ControlView& block);

// Obeys the control byte ('S' suspend, 'R' resume, once per signal) until 'E', or until the
// decision thread has found the host gone.
void control_loop(platform::ThreadHandle decision_thread, const volatile uint8_t* control_byte);

// The decision thread's body: request, read, decide and answer for every new tick. Returns
// only when the host has gone.
void turn_loop();
