// One seat served: its agent started with its pipe and control block (in a sandbox or not),
// accepted, its greeting and registration and then its state requests and commands taken
// apart from its bytes, the states it asked for sent without waiting on it, its standard
// error kept, and its end. The match runner serves its two seats with it, tamo_decide its one.
// What the agent's words mean for a game is the caller's: the seat says what it heard, and
// names the faults it finds in the words the match report uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/match/agent_drawings.h"
#include "host/match/conversation.h"
#include "host/match/match_report.h"
#include "host/match/match_settings.h"
#include "host/match/think_time.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/result.h"
#include "platform/seat.h"
#include "platform/shared_block.h"

// Whether agents run in a sandbox: wherever one can be made, always (or not at all), never.
enum class SandboxChoice { automatic, on, off };

// What went wrong with a seat, as a match reports it; `played` for nothing.
struct SeatFault {
    Outcome outcome = Outcome::played;
    std::string detail;
};

inline bool is_fault(const SeatFault& fault) {
    return fault.outcome != Outcome::played;
}

struct SeatHost {
    std::string match_id;                  // its agent's one argument, `<block>-<seat>`
    const char* host_name = "tamo_match";  // the program that serves it, in what it writes
    bool attached = false;  // its agent is started by hand: no program of ours, no sandbox
    platform::Pipe* pipe = nullptr;
    platform::Process* child = nullptr;
    platform::SharedBlock* control = nullptr;  // its own: no other seat can pause or end it
    bool block_named = false;                  // its name still opens it
    bool sandboxed = false;
    Conversation talk = start_conversation();
    bool connected = false;
    bool active = false;  // registered and still taking part
    bool faulted = false;
    // Read from the agent and not yet acted on: one state request is answered per pass, so a
    // queue of requests cannot hold the host in one seat.
    uint8_t inbox[8192];
    int inbox_at = 0;
    int inbox_end = 0;
    // Written for the agent and not yet taken by its pipe: the host never waits on a reader.
    std::string outbox;
    size_t outbox_sent = 0;
    // Its standard error, kept up to stderr_cap_bytes: in this file, or when there is none
    // in `errors_held` for the caller to take.
    std::FILE* errors = nullptr;
    std::string errors_held;
    int64_t errors_kept = 0;
    bool errors_end_line = true;  // the last byte kept ended a line
    bool errors_truncated = false;
    bool errors_unwritten = false;  // the file could not take all that was kept (a full disk)
    // How long its agent thinks, told by whoever serves its states and takes its commands,
    // and what it draws, read from its standard error as it comes: a drawing for a tick
    // that the clock has not seen sent is refused, so a seat without a started clock (one
    // that plays no game) keeps none.
    ThinkClock think{};
    AgentDrawings drawings = start_agent_drawings();
};

// The name of one seat's control block, which its agent takes from its id up to the first
// '-': unique per game and seat, and with 64 random bits, so that one seat's agent cannot
// work out another seat's block or pipe from its own id.
std::string make_block_name(unsigned game);

// Makes the seat's control block, named after `match_id` up to its first '-', with its
// control byte cleared. False with "cannot create the control block NAME".
bool open_seat(SeatHost& seat, const std::string& match_id, std::string& error);

// How a seat's agent is caged: in a sandbox or not, its limits, and where a sandbox kept
// from game to game is (null: a new one for this agent) with the program that keeps it.
struct SeatCage {
    bool sandbox = false;
    platform::AgentLimits limits{};
    platform::AgentCell** cell = nullptr;
    const char* warden = nullptr;
};

// Makes the seat's pipe and starts `program` as its agent, in its cage, its standard error
// read into `seat.errors` (or `errors_held`). An attached seat gets its pipe only, which
// accepts the first client of our own user: a person starts its agent. False with "cannot
// start the agent program PATH".
bool start_seat(SeatHost& seat, const std::string& program, const SeatCage& cage,
                std::string& error);

// Waits up to wait_ms for the seat's agent to connect (seat.connected once it has). A
// connection from anyone else is closed unread, and `intruder` says who (0 when unknown,
// -1 for nobody). Returns the fault of an agent that ended without connecting.
SeatFault await_agent(SeatHost& seat, int wait_ms, int& intruder);
// How a refused connection is reported: "process N is not this seat's agent: ...".
std::string intruder_detail(int intruder);

bool has_unread(const SeatHost& seat);
// Reads what the agent has sent, waiting up to wait_ms for the first byte: only when all
// that was read before has been taken apart. `arrived` when bytes came; the fault of an agent
// that has gone.
SeatFault read_agent(SeatHost& seat, int wait_ms, bool& arrived);
// Takes apart the unread bytes up to the first one that completes something to act on.
Heard take_heard(SeatHost& seat);
// The fault that bad_greeting or bad_byte stands for.
SeatFault heard_fault(const SeatHost& seat, Heard heard);

// Hands the pipe what it takes now of the seat's unsent bytes, without waiting; the fault
// of an agent that has gone.
SeatFault flush_seat(SeatHost& seat);
// Queues one state for the agent and flushes; the fault of an agent that has gone, or that
// has left more than outbox_cap_bytes unread (flooded).
SeatFault send_state(SeatHost& seat, const WorldState& state);

// An agent that has not registered after `waited` (" within 10000 ms"): it never opened its
// pipe, stopped in its greeting or registration, or said nothing.
SeatFault unregistered_fault(const SeatHost& seat, const std::string& waited);
// An agent that let no_answer_turns turn deadlines pass in a row without a command.
SeatFault silent_fault(const SeatHost& seat);

// Keeps the agent's standard error up to the cap and drops the rest, so that an agent that
// floods it cannot fill the disk; the cut is marked once, on a line of its own.
void keep_errors(SeatHost& seat, const char* bytes, int count);
// Takes what the agent has written on its standard error since the last call, without
// waiting, a bounded amount at a time so that a flood cannot hold up the host, and reads its
// drawings from it. gone once
// the agent and all it started have closed the stream; failed for a seat without one.
platform::Result drain_errors(SeatHost& seat);

// Once its agent has mapped its control block: the name goes, so that a host killed from
// here on leaves nothing behind in the system's shared memory.
void remove_block_name(SeatHost& seat);

// Writes the end signal into the seat's control block.
void signal_seat_end(SeatHost& seat);
// Whether the agent we started still runs after waiting up to wait_ms for it to end.
bool seat_agent_runs(SeatHost& seat, int wait_ms);
// Ends the agent we started with whatever it started, keeps the rest of its standard error
// (reading for at most drain_ms), and closes the seat's pipe, block and error file.
void close_seat(SeatHost& seat, int drain_ms);

// Settles whether agents run sandboxed; false, with the reason on standard error after
// `program`'s name, when they must be and cannot be.
bool choose_sandbox(SandboxChoice choice, const char* program, bool& sandbox);
