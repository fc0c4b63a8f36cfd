#include "apps/decide/agent_replay.h"

#include <filesystem>
#include <string>
#include <vector>

#include "apps/decide/answers.h"
#include "host/match/seat_host.h"
#include "host/match/summary.h"
#include "platform/clock.h"
#include "text/terminal_text.h"

namespace {

// Ticks listed in a note about late or unasked commands; the count stays exact beyond them.
constexpr size_t ticks_listed = 10;

struct TickNote {
    int64_t count = 0;
    std::vector<int32_t> first;
};

struct AgentRun {
    const DecideOptions& options;
    StateStream& stream;
    SeatHost seat{};
    TeamReport team{};  // its fault, told as tamo_match tells it
    // The stream is read one record ahead, so that the last state is known as such.
    WorldState next{};
    StreamRead next_read = StreamRead::end;
    WorldState sent{};  // the last state sent
    bool any_sent = false;
    bool awaiting = false;  // the last state sent has had neither a command nor a request
    int64_t sent_at = 0;    // when it was sent
    int64_t heard_at = 0;   // when the agent last finished a message or was sent a state
    bool done = false;      // every state was served and the last one answered or passed
    TickNote late{};        // answers that came after --turn-ms
    TickNote unasked{};     // commands with no new state to answer
    bool tree_written = false;
};

void note_tick(TickNote& note, int32_t tick) {
    ++note.count;
    if (note.first.size() < ticks_listed) note.first.push_back(tick);
}

std::string listed_ticks(const TickNote& note) {
    std::string text;
    for (const int32_t tick : note.first) text += (text.empty() ? "" : ", ") + std::to_string(tick);
    return note.count > static_cast<int64_t>(note.first.size()) ? text + ", ..." : text;
}

// The tick a fault belongs to: the state last sent, or the first one once the agent has
// registered; -1 before play.
int32_t fault_tick(const AgentRun& run) {
    if (run.any_sent) return run.sent.tick;
    if (run.seat.active && run.next_read == StreamRead::record) return run.next.tick;
    return -1;
}

void drop_agent(AgentRun& run, const SeatFault& fault) {
    if (!is_fault(fault) || run.seat.faulted) return;
    run.team.fault_tick = fault_tick(run);
    run.seat.faulted = true;
    run.seat.active = false;
    run.team.outcome = fault.outcome;
    run.team.detail = fault.detail;
    run.team.last_bytes = last_bytes_hex(run.seat.talk);
}

void write_answer(AgentRun& run, bool answered, const CommandRecord& command) {
    if (run.options.json) {
        write_json(run.options, run.sent, answered, command, nullptr, run.tree_written);
    } else {
        write_binary(stdout, answered, command);
    }
}

// A request: the state before it, if unanswered, was passed; the next one goes out.
void serve_next(AgentRun& run) {
    if (run.awaiting) write_answer(run, false, CommandRecord{});
    run.awaiting = false;
    if (run.next_read != StreamRead::record) {
        run.done = true;
        return;
    }
    run.sent = run.next;
    run.any_sent = true;
    const SeatFault fault = send_state(run.seat, run.sent);
    if (is_fault(fault)) {
        drop_agent(run, fault);
        return;
    }
    run.awaiting = true;
    run.sent_at = platform::monotonic_ms();
    // The agent maps its block before it asks for a state: the name has done its work.
    remove_block_name(run.seat);
    run.next_read = read_state(run.stream, run.next);
}

void take_command(AgentRun& run) {
    const CommandRecord command = heard_command(run.seat.talk);
    if (!run.awaiting) {
        note_tick(run.unasked, run.any_sent ? run.sent.tick : -1);
        return;
    }
    run.awaiting = false;
    if (platform::monotonic_ms() - run.sent_at > run.options.turn_ms)
        note_tick(run.late, run.sent.tick);
    write_answer(run, true, command);
    if (run.next_read != StreamRead::record) run.done = true;
}

void act_on(AgentRun& run, Heard heard) {
    switch (heard) {
        case Heard::nothing:
            break;
        case Heard::registration:
            run.seat.active = true;
            break;
        case Heard::state_request:
            serve_next(run);
            break;
        case Heard::command:
            take_command(run);
            break;
        case Heard::bad_greeting:
        case Heard::bad_byte:
            drop_agent(run, heard_fault(run.seat, heard));
            break;
    }
}

// Accepts the agent, or reads what it sent, waiting up to wait_ms, and acts on it, serving
// at most one state: a queue of requests is served as tamo_match serves it.
void pump(AgentRun& run, int wait_ms) {
    SeatHost& seat = run.seat;
    if (seat.faulted) return;
    if (!seat.connected) {
        int intruder = -1;
        const SeatFault ended = await_agent(seat, wait_ms, intruder);
        if (intruder >= 0)
            std::fprintf(stderr, "tamo_decide: %s: %s\n", seat.match_id.c_str(),
                         intruder_detail(intruder).c_str());
        drop_agent(run, ended);
        return;
    }
    drop_agent(run, flush_seat(seat));
    bool arrived = false;
    const SeatFault gone = read_agent(seat, wait_ms, arrived);
    drop_agent(run, gone);
    while (has_unread(seat) && !seat.faulted && !run.done) {
        const Heard heard = take_heard(seat);
        if (heard != Heard::nothing) run.heard_at = platform::monotonic_ms();
        act_on(run, heard);
        if (heard == Heard::state_request) break;
    }
}

// The agent's standard error, line by line after "agent: ", made safe for a terminal; with
// `all`, a last line without its end too.
void pass_errors(AgentRun& run, bool all) {
    drain_errors(run.seat);
    std::string& held = run.seat.errors_held;
    size_t start = 0;
    for (size_t end = held.find('\n'); end != std::string::npos; end = held.find('\n', start)) {
        std::string line = held.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::fprintf(stderr, "agent: %s\n", terminal_text(line).c_str());
        start = end + 1;
    }
    if (all && start < held.size()) {
        std::fprintf(stderr, "agent: %s\n", terminal_text(held.substr(start)).c_str());
        start = held.size();
    }
    held.erase(0, start);
}

void connect_agent(AgentRun& run) {
    const int64_t deadline = platform::monotonic_ms() + run.options.connect_ms;
    while (!run.seat.active && !run.seat.faulted && platform::monotonic_ms() < deadline) {
        pump(run, 5);
        pass_errors(run, false);
    }
    if (!run.seat.active)
        drop_agent(run, unregistered_fault(
                            run.seat, " within " + std::to_string(run.options.connect_ms) + " ms"));
}

// Serves until every state is answered or passed; an agent that sends nothing for
// no_answer_turns turns' time is faulted as tamo_match faults it.
void play(AgentRun& run) {
    const int64_t silence_ms = int64_t{no_answer_turns} * run.options.turn_ms;
    run.heard_at = platform::monotonic_ms();
    while (!run.done && !run.seat.faulted) {
        pump(run, drain_errors_ms);
        pass_errors(run, false);
        if (!run.done && platform::monotonic_ms() - run.heard_at >= silence_ms)
            drop_agent(run, silent_fault(run.seat));
    }
}

void end_agent(AgentRun& run) {
    signal_seat_end(run.seat);
    const int64_t deadline = platform::monotonic_ms() + grace_ms;
    while (platform::monotonic_ms() < deadline && seat_agent_runs(run.seat, 10))
        pass_errors(run, false);
    close_seat(run.seat, 500);
    pass_errors(run, true);
}

// What a person needs to know besides the answers; the exit code.
int report(const AgentRun& run, const std::string& program) {
    int code = run.next_read == StreamRead::broken ? 1 : 0;
    if (run.late.count > 0)
        std::fprintf(stderr, "tamo_decide: %lld answer%s came after --turn-ms %d: tick%s %s\n",
                     static_cast<long long>(run.late.count), run.late.count == 1 ? "" : "s",
                     run.options.turn_ms, run.late.count == 1 ? "" : "s",
                     listed_ticks(run.late).c_str());
    if (run.unasked.count > 0)
        std::fprintf(stderr,
                     "tamo_decide: %lld command%s answered no new state and %s not written: "
                     "after tick%s %s\n",
                     static_cast<long long>(run.unasked.count), run.unasked.count == 1 ? "" : "s",
                     run.unasked.count == 1 ? "was" : "were", run.unasked.count == 1 ? "" : "s",
                     listed_ticks(run.unasked).c_str());
    if (run.seat.faulted) {
        std::fprintf(stderr, "tamo_decide: the agent %s: %s\n%s", terminal_text(program).c_str(),
                     outcome_name(run.team.outcome), fault_lines(run.team).c_str());
        code = 1;
    }
    return code;
}

}  // namespace

int serve_agent(StateStream& stream, const DecideOptions& options) {
    const std::string& program = *options.agent;
    std::error_code failed;
    if (!std::filesystem::is_regular_file(program, failed)) {
        std::fprintf(stderr, "tamo_decide: agent program not found: %s\n",
                     terminal_text(program).c_str());
        return 1;
    }
    bool sandbox = false;
    if (!choose_sandbox(options.sandbox, "tamo_decide", sandbox)) return 1;
    AgentRun run{options, stream};
    run.seat.host_name = "tamo_decide";
    run.next_read = read_state(stream, run.next);
    std::string error;
    if (!open_seat(run.seat, make_block_name(0) + "-0", error) ||
        !start_seat(run.seat, program, SeatCage{sandbox, options.limits, nullptr, nullptr},
                    error)) {
        std::fprintf(stderr, "tamo_decide: %s\n", terminal_text(error).c_str());
        close_seat(run.seat, 0);
        return 1;
    }
    connect_agent(run);
    if (!run.seat.faulted) play(run);
    end_agent(run);
    return report(run, program);
}
