/*
 * Drives one seat's agent from start to end. open_seat makes the control block named by the part
 * of match_id before the first '-'. start_seat makes the pipe and starts the agent, or makes only
 * the pipe for an attached seat, and await_agent accepts the connection. After that, read_agent,
 * take_heard, send_state and flush_seat move bytes through the seat's inbox and outbox without
 * waiting on the agent. drain_errors and keep_errors hold standard error to a cap; close_seat
 * stops the agent, drains what is left and closes pipe, block and error file. Faults return as
 * SeatFault values naming an Outcome and a detail.
 */
#include "host/match/seat_host.h"

#include <random>

#include "platform/clock.h"

std::string make_block_name(unsigned game) {
    std::random_device entropy;
    // Two random_device draws are joined, high and low, into the random part, which is printed as
    // 16 hex digits after the process id and game number.
    const uint64_t secret = (uint64_t{entropy()} << 32) | entropy();
    char text[64];
    // The games a process plays at once are counted apart, and the random part keeps runs
    // that share a process id apart.
    std::snprintf(text, sizeof text, "tm%d_%u_%016llx", platform::current_process_id(), game,
                  static_cast<unsigned long long>(secret));
    return text;
}

bool open_seat(SeatHost& seat, const std::string& match_id, std::string& error) {
    seat.match_id = match_id;
    // Everything before the first '-' names the block; with no '-', find returns npos and the
    // whole id is used.
    const std::string block = match_id.substr(0, match_id.find('-'));
    if (platform::open_shared_block(block.c_str(), control_block_size, seat.control) !=
        platform::Result::ok) {
        error = "cannot create the control block " + block;
        return false;
    }
    // A block left behind by an earlier run may still hold its 'E'.
    platform::block_bytes(seat.control)[0] = 0;
    // remove_block_name acts only while this is set.
    seat.block_named = true;
    return true;
}

bool start_seat(SeatHost& seat, const std::string& program, const SeatCage& seat_cage,
                std::string& error) {
    const bool sandbox = seat_cage.sandbox;
    char pipe_name[pipe_name_capacity];
    if (!make_pipe_name(seat.match_id.c_str(), pipe_name)) {
        error = "cannot name the pipe for " + seat.match_id;
        return false;
    }
    // An attached seat returns here with its pipe only; seat.child is left as it was, null by
    // default.
    if (seat.attached) {
        if (platform::make_attached_pipe(pipe_name, seat.pipe) == platform::Result::ok) return true;
        error = std::string("cannot make the pipe ") + pipe_name;
        return false;
    }
    // The cage keeps block.c_str(), so block must outlive the start_agent call; both live in this
    // scope.
    const std::string block = seat.match_id.substr(0, seat.match_id.find('-'));
    const platform::AgentCage cage{
        sandbox ? platform::Isolation::sandbox : platform::Isolation::none,
        pipe_name,
        block.c_str(),
        seat_cage.limits,
        sandbox ? seat_cage.cell : nullptr,
        seat_cage.warden};
    if (platform::start_agent(program.c_str(), seat.match_id.c_str(), cage, seat.child,
                              seat.pipe) != platform::Result::ok) {
        error = "cannot start the agent program " + program + (sandbox ? " in its sandbox" : "");
        return false;
    }
    // Read back from the started process rather than copied from the request.
    seat.sandboxed = platform::is_sandboxed(seat.child);
    return true;
}

namespace {

// An agent whose pipe has closed or failed: how it went, as far as can be told.
SeatFault gone_fault(SeatHost& seat) {
    int code = 0;
    std::string how = "closed its connection";
    // Waits up to 200 ms for the agent to end so that its exit code can be reported. If it does
    // not end in time, the detail stays "closed its connection".
    if (platform::wait_process(seat.child, 200, code) == platform::Result::ok)
        how = "ended with exit code " + std::to_string(code);
    // A partly received record takes precedence over the exit: the outcome is truncated whatever
    // the exit code.
    if (is_mid_record(seat.talk))
        return {Outcome::truncated, "stopped in the middle of a message and " + how};
    // An agent that never connected is reported as no_connect, and one that had connected as
    // exited.
    return {seat.connected ? Outcome::exited : Outcome::no_connect, how};
}

}  // namespace

SeatFault await_agent(SeatHost& seat, int wait_ms, int& intruder) {
    int refused = 0;
    const platform::Result accepted =
        seat.attached ? platform::accept_own_user(seat.pipe, wait_ms, refused)
                      : platform::accept_agent(seat.pipe, seat.child, wait_ms, refused);
    // Holds the refused process's id only when accept returned refused; otherwise it is -1.
    intruder = accepted == platform::Result::refused ? refused : -1;
    seat.connected = accepted == platform::Result::ok;
    int code = 0;
    // With no connection and no refusal, a zero-wait check tells whether the agent has already
    // ended. An agent that is still running yields no fault, so the caller can wait again.
    if (!seat.connected && accepted != platform::Result::refused &&
        platform::wait_process(seat.child, 0, code) == platform::Result::ok)
        return {Outcome::no_connect,
                "ended with exit code " + std::to_string(code) + " without connecting"};
    return {};
}

std::string intruder_detail(int intruder) {
    // Positive ids are named. Zero (unknown) and any other non-positive value read as "a process".
    const std::string who =
        intruder > 0 ? "process " + std::to_string(intruder) : std::string("a process");
    return who + " is not this seat's agent: its connection was refused";
}

bool has_unread(const SeatHost& seat) {
    return seat.inbox_at < seat.inbox_end;
}

SeatFault read_agent(SeatHost& seat, int wait_ms, bool& arrived) {
    // Reads only once the inbox is empty, so bytes not yet taken apart are never overwritten.
    arrived = has_unread(seat);
    if (arrived) return {};
    int count = 0;
    const platform::Result read =
        platform::read_some(seat.pipe, seat.inbox, sizeof seat.inbox, count, wait_ms);
    if (read == platform::Result::gone || read == platform::Result::failed) {
        // Set true on gone or failed so that the caller acts at once and meets the fault.
        arrived = true;
        return gone_fault(seat);
    }
    // The inbox is reset whatever came back; when count is 0, arrived is false and nothing is left
    // unread.
    seat.inbox_at = 0;
    seat.inbox_end = count;
    arrived = count > 0;
    return {};
}

Heard take_heard(SeatHost& seat) {
    Heard heard = Heard::nothing;
    // listen consumes bytes from inbox_at toward inbox_end and returns how many it used. inbox_at
    // advances by that many, so the next call resumes right after the last thing heard.
    seat.inbox_at +=
        static_cast<int>(listen(seat.talk, seat.inbox + seat.inbox_at,
                                static_cast<size_t>(seat.inbox_end - seat.inbox_at), heard));
    return heard;
}

SeatFault heard_fault(const SeatHost& seat, Heard heard) {
    char detail[96];
    // Only bad_greeting and bad_byte produce a fault; any other Heard value gives none. The
    // greeting detail names the byte position, talk.have, and the offending byte in hex.
    if (heard == Heard::bad_greeting) {
        std::snprintf(detail, sizeof detail, "greeting byte %d was 0x%02x, expected 6a 00 00 00",
                      seat.talk.have, seat.talk.offending);
        return {Outcome::bad_greeting, detail};
    }
    if (heard == Heard::bad_byte) {
        std::snprintf(detail, sizeof detail,
                      "sent byte 0x%02x where a state request or command marker belongs",
                      seat.talk.offending);
        return {Outcome::bad_byte, detail};
    }
    return {};
}

SeatFault flush_seat(SeatHost& seat) {
    // Keeps writing until everything is sent or the pipe takes nothing more, never waiting; a
    // faulted seat writes nothing.
    while (!seat.faulted && seat.outbox_sent < seat.outbox.size()) {
        int sent = 0;
        const int left = static_cast<int>(seat.outbox.size() - seat.outbox_sent);
        if (platform::write_some(seat.pipe, seat.outbox.data() + seat.outbox_sent, left, sent) !=
            platform::Result::ok)
            return gone_fault(seat);
        if (sent == 0) break;
        seat.outbox_sent += static_cast<size_t>(sent);
    }
    // When all has gone, the buffer is cleared. When more than half has gone, the sent prefix is
    // erased so the buffer does not keep growing; otherwise outbox_sent keeps marking where unsent
    // bytes start. For example, with 1000 bytes, 600 sent erases those 600, while 400 sent moves
    // nothing.
    if (seat.outbox_sent == seat.outbox.size()) {
        seat.outbox.clear();
        seat.outbox_sent = 0;
    } else if (seat.outbox_sent > seat.outbox.size() / 2) {
        seat.outbox.erase(0, seat.outbox_sent);
        seat.outbox_sent = 0;
    }
    return {};
}

SeatFault send_state(SeatHost& seat, const WorldState& state) {
    // Queues the raw bytes of the WorldState struct exactly as it lies in memory.
    seat.outbox.append(reinterpret_cast<const char*>(&state), sizeof state);
    const SeatFault gone = flush_seat(seat);
    if (is_fault(gone)) return gone;
    // The cap is checked on what is still unsent after the flush, so an agent that reads at the
    // pace it asks never trips it.
    if (seat.outbox.size() - seat.outbox_sent > outbox_cap_bytes)
        return {Outcome::flooded, "asked for states faster than it read them: more than " +
                                      std::to_string(outbox_cap_bytes) + " bytes unsent"};
    return {};
}

SeatFault unregistered_fault(const SeatHost& seat, const std::string& waited) {
    // Checked in this order: never connected, then some bytes received, then none; waited is
    // appended exactly as given.
    if (!seat.connected) return {Outcome::no_connect, "did not open its pipe" + waited};
    if (seat.talk.received > 0)
        return {Outcome::truncated, "did not finish its greeting and registration" + waited};
    return {Outcome::no_answer, "connected but sent no greeting" + waited};
}

SeatFault silent_fault(const SeatHost& seat) {
    const std::string detail =
        "no command for " + std::to_string(no_answer_turns) + " turns in a row";
    if (is_mid_record(seat.talk))
        return {Outcome::truncated, "stopped in the middle of a message: " + detail};
    return {Outcome::no_answer, detail};
}

void keep_errors(SeatHost& seat, const char* bytes, int count) {
    // room is what is left under stderr_cap_bytes, and kept is the smaller of room and count. For
    // a cap of 100 with 90 already kept, 25 new bytes keep 10 and mark the cut.
    const int64_t room = stderr_cap_bytes - seat.errors_kept;
    const int kept = room < count ? static_cast<int>(room) : count;
    if (kept > 0) {
        if (seat.errors != nullptr) {
            std::fwrite(bytes, 1, static_cast<size_t>(kept), seat.errors);
        } else {
            seat.errors_held.append(bytes, static_cast<size_t>(kept));
        }
        seat.errors_kept += kept;
        // Tracks the last kept byte, so the cut mark starts a new line only when the kept text did
        // not end one.
        seat.errors_end_line = bytes[kept - 1] == '\n';
    }
    // The mark is written once; errors_truncated stops any later call from writing it again.
    if (kept == count || seat.errors_truncated) return;
    const std::string mark = std::string(seat.errors_end_line ? "" : "\n") + "[" + seat.host_name +
                             ": standard error cut at " + std::to_string(stderr_cap_bytes) +
                             " bytes]\n";
    if (seat.errors != nullptr) {
        std::fputs(mark.c_str(), seat.errors);
    } else {
        seat.errors_held += mark;
    }
    seat.errors_truncated = true;
}

platform::Result drain_errors(SeatHost& seat) {
    // A seat with neither an error file nor a child gives failed at once.
    if (seat.errors == nullptr && seat.child == nullptr) return platform::Result::failed;
    char bytes[4096];
    int count = 0;
    platform::Result read = platform::Result::ok;
    // At most 16 reads of 4096 bytes per call, so one call takes no more than 64 KiB. The last
    // read's result is returned: ok means the stream is still open, even when nothing was waiting.
    // Each chunk is both kept and handed to read_agent_errors with the seat's drawings and think
    // clock.
    for (int pass = 0; pass < 16; ++pass) {
        read = platform::read_process_errors(seat.child, bytes, sizeof bytes, count);
        if (read != platform::Result::ok || count == 0) break;
        keep_errors(seat, bytes, count);
        read_agent_errors(seat.drawings, std::string_view(bytes, static_cast<size_t>(count)),
                          seat.think);
    }
    if (seat.errors != nullptr) std::fflush(seat.errors);
    return read;
}

void remove_block_name(SeatHost& seat) {
    // Guarded by block_named, so a second call does nothing.
    if (!seat.block_named) return;
    platform::remove_block_name(seat.control);
    seat.block_named = false;
}

void signal_seat_end(SeatHost& seat) {
    // Does nothing for a seat whose control block was never opened.
    if (seat.control != nullptr) platform::block_bytes(seat.control)[0] = signal_end;
}

bool seat_agent_runs(SeatHost& seat, int wait_ms) {
    int code = 0;
    // True only when the wait times out. A process that ended, or any other result of the wait,
    // gives false.
    return platform::wait_process(seat.child, wait_ms, code) == platform::Result::timeout;
}

void close_seat(SeatHost& seat, int drain_ms) {
    // The agent is stopped first so nothing more writes its standard error. Then the stream is
    // drained, whatever remains is killed, and the error file, pipe and block are closed, in that
    // order.
    if (platform::stop_process(seat.child) == platform::Result::timeout) {
        std::fprintf(stderr, "%s: the system did not end agent %s\n", seat.host_name,
                     seat.match_id.c_str());
    }
    // Everything that could write the stream has ended: read it to its end, bounded in case
    // something escaped our reach and still holds it.
    const int64_t drained_by = platform::monotonic_ms() + drain_ms;
    // Keeps draining while reads stay ok and time remains, sleeping 1 ms between passes.
    while (drain_errors(seat) == platform::Result::ok && platform::remaining_ms(drained_by) > 0)
        platform::sleep_ms(1);
    platform::kill_process(seat.child);
    if (seat.errors != nullptr) {
        // ferror is read before fclose, since the stream cannot be queried after it is closed.
        // Either a stream error or a failed close sets errors_unwritten.
        seat.errors_unwritten = std::ferror(seat.errors) != 0;
        seat.errors_unwritten = std::fclose(seat.errors) != 0 || seat.errors_unwritten;
    }
    seat.errors = nullptr;
    platform::close_pipe(seat.pipe);
    platform::close_shared_block(seat.control, true);
}

bool choose_sandbox(SandboxChoice choice, const char* program, bool& sandbox) {
    // sandbox becomes true only when the probe succeeds. off never probes; on fails with the
    // probe's reason; automatic goes on unsandboxed and says why on standard error.
    sandbox = false;
    if (choice == SandboxChoice::off) return true;
    char why[256];
    if (platform::probe_sandbox(why, sizeof why) == platform::Result::ok) {
        sandbox = true;
        return true;
    }
    if (choice == SandboxChoice::on) {
        std::fprintf(stderr, "%s: --sandbox on, but %s\n", program, why);
        return false;
    }
    std::fprintf(stderr,
                 "%s: no sandbox for the agents, they run as you: %s (--sandbox off "
                 "plays so without this line)\n",
                 program, why);
    return true;
}
