#include "host/match/match_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "explain/command_check.h"
#include "host/match/agent_files.h"
#include "host/match/behaviour.h"
#include "host/match/conversation.h"
#include "host/match/replay_position.h"
#include "host/match/replay_writer.h"
#include "host/match/seat_host.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/path.h"
#include "text/terminal_text.h"

namespace fs = std::filesystem;

volatile std::sig_atomic_t match_stop_requested = 0;

namespace {

struct Seat {
    SeatHost host;          // its agent, its pipe and control block, its bytes and standard error
    bool answered = false;  // the tick being played now
    bool held = false;      // a state request waits for the next tick (held pace)
    int32_t last_sent_tick = -1;
    int32_t misses_in_row = 0;
    std::FILE* states = nullptr;
    std::FILE* commands = nullptr;
    CommandCheck check = start_command_check(std::nullopt);
};

struct Match {
    const MatchSettings& settings;
    MatchReport& report;
    World world;
    Seat seats[seat_count];
    BehaviourCounts behaviour[seat_count] = {};
    std::vector<GameEvent> events;
    std::vector<CommandDifference> differences;  // found while the tick is played
    WorldState views[seat_count];
    int32_t view_tick[seat_count] = {-1, -1};
    bool playing = false;
    int64_t errors_taken_at = 0;  // when play_turn last took the agents' standard error
};

// Takes what one agent has written on its standard error since the last call, without
// waiting (seat_host.h). Gone once the agent and all it started have closed the stream.
platform::Result drain_errors(Match& match, int seat) {
    SeatHost& host = match.seats[seat].host;
    const platform::Result read = drain_errors(host);
    match.report.teams[seat].stderr_truncated = host.errors_truncated;
    return read;
}

// Called often while agents run: a full pipe makes the agent wait in its next write.
void drain_errors(Match& match) {
    for (int seat = 0; seat < seat_count; ++seat) drain_errors(match, seat);
}

void drop_seat(Match& match, int seat, Outcome outcome, const std::string& detail) {
    Seat& s = match.seats[seat];
    if (s.host.faulted) return;
    s.host.faulted = true;
    s.host.active = false;
    TeamReport& team = match.report.teams[seat];
    team.outcome = outcome;
    team.detail = detail;
    team.fault_tick = match.playing ? match.world.tick : -1;
    team.last_bytes = last_bytes_hex(s.host.talk);
    // Its heroes stand still from here on; the match goes on without waiting for it.
    match.world.commands[seat] = stand_still_command();
    match.events.push_back(GameEvent{EventKind::fault, seat, -1, -1,
                                     std::string(outcome_name(outcome)) + ": " + detail});
}

// A fault the seat host found.
void drop_seat(Match& match, int seat, const SeatFault& fault) {
    if (is_fault(fault)) drop_seat(match, seat, fault.outcome, fault.detail);
}

const WorldState& view_of(Match& match, int seat) {
    if (match.view_tick[seat] != match.world.tick) {
        match.views[seat] = view_for_seat(match.world, seat);
        match.view_tick[seat] = match.world.tick;
    }
    return match.views[seat];
}

void take_registration(Match& match, int seat) {
    const RegistrationRecord record = heard_registration(match.seats[seat].host.talk);
    TeamReport& team = match.report.teams[seat];
    team.registered = true;
    team.team_name = slot_text(record.team_name, 20);
    for (int i = 0; i < hero_count; ++i) team.hero_names[i] = slot_text(record.hero_names[i], 20);
    team.contact = slot_text(record.contact, 40);
    match.seats[seat].host.active = true;
}

// Hands the pipe what it takes now of the seat's unsent bytes, without waiting.
void flush_outbox(Match& match, int seat) {
    drop_seat(match, seat, flush_seat(match.seats[seat].host));
}

void serve_state(Match& match, int seat) {
    const int64_t sent_us = platform::monotonic_us();
    Seat& s = match.seats[seat];
    const WorldState& state = view_of(match, seat);
    const SeatFault fault = send_state(s.host, state);
    if (is_fault(fault)) {
        drop_seat(match, seat, fault);
        return;
    }
    // Counted as its stream holds them, so that a reader of the stream knows where it ends.
    if (std::fwrite(&state, sizeof state, 1, s.states) == 1) ++match.report.teams[seat].states_sent;
    s.last_sent_tick = state.tick;
    note_state_sent(match.seats[seat].host.think, state.tick, sent_us);
    // After the write: the agent decides while the host does the same.
    expect_answer(s.check, state);
}

// Listed in the line of the tick whose state the command answered; a late one, whose line is
// written already, in the line being played, saying which tick it answered.
void note_difference(Match& match, int seat, int32_t answered_tick) {
    TeamReport& team = match.report.teams[seat];
    const std::string edition = std::string("the ") + edition_name(*team.checked_against);
    const int32_t tick = answered_tick < 0 ? match.world.tick : answered_tick;
    ++team.differing_count;
    if (team.first_differing_ticks.size() < differing_ticks_listed)
        team.first_differing_ticks.push_back(tick);
    std::string detail = "command differs from " + edition + " edition";
    if (answered_tick < 0) {
        detail = "command with no new state to answer, checked against " + edition + " edition";
    } else if (answered_tick < match.world.tick) {
        detail = "command for tick " + std::to_string(answered_tick) + " (late) differs from " +
                 edition + " edition";
    }
    match.differences.push_back(CommandDifference{seat, detail});
}

void take_command(Match& match, int seat) {
    note_command_taken(match.seats[seat].host.think, platform::monotonic_us());
    Seat& s = match.seats[seat];
    const CommandRecord command = heard_command(s.host.talk);
    std::fwrite(&command, sizeof command, 1, s.commands);
    int32_t answered_tick = -1;
    if (s.check.decide != nullptr && !command_matches(s.check, command, answered_tick))
        note_difference(match, seat, answered_tick);
    // A late answer (the world has moved on) still becomes the command in force.
    match.world.commands[seat] = command;
    if (s.last_sent_tick == match.world.tick) {
        s.answered = true;
        s.misses_in_row = 0;
    }
}

void act_on(Match& match, int seat, Heard heard) {
    const Seat& s = match.seats[seat];
    switch (heard) {
        case Heard::nothing:
            break;
        case Heard::registration:
            take_registration(match, seat);
            break;
        case Heard::state_request:
            // Held pace: a tick already sent is not sent again; the request waits for the next.
            if (match.settings.pace == Pace::held && s.last_sent_tick == match.world.tick) {
                match.seats[seat].held = true;
            } else {
                serve_state(match, seat);
            }
            break;
        case Heard::command:
            take_command(match, seat);
            break;
        case Heard::bad_greeting:
        case Heard::bad_byte:
            drop_seat(match, seat, heard_fault(s.host, heard));
            break;
    }
}

// A connection to the seat's pipe from a process that is not its agent: closed unread by
// the platform; said here, on the host's standard error and in the replay.
void report_intruder(Match& match, int seat, int intruder) {
    const std::string detail = intruder_detail(intruder);
    std::fprintf(stderr, "tamo_match: %s: %s\n", match.report.teams[seat].match_id.c_str(),
                 detail.c_str());
    match.events.push_back(GameEvent{EventKind::refused, seat, -1, -1, detail});
}

// Waits up to wait_ms for the seat's own agent to connect; true when anything happened.
bool await_connection(Match& match, int seat, int wait_ms) {
    SeatHost& host = match.seats[seat].host;
    int intruder = -1;
    const SeatFault ended = await_agent(host, wait_ms, intruder);
    if (intruder >= 0) {
        report_intruder(match, seat, intruder);
        return true;
    }
    drop_seat(match, seat, ended);
    return host.connected;
}

// Reads what the agent has sent, waiting up to wait_ms, and acts on it, answering at most
// one state request: the rest waits in the inbox for the next pass. True when anything
// arrived or was taken apart.
bool pump(Match& match, int seat, int wait_ms) {
    SeatHost& host = match.seats[seat].host;
    if (host.faulted) return false;
    if (!host.connected) return await_connection(match, seat, wait_ms);
    flush_outbox(match, seat);
    bool arrived = false;
    const SeatFault gone = read_agent(host, wait_ms, arrived);
    if (is_fault(gone)) {
        drop_seat(match, seat, gone);
        return true;
    }
    if (!arrived) return false;
    while (has_unread(host) && !host.faulted) {
        const Heard heard = take_heard(host);
        act_on(match, seat, heard);
        if (heard == Heard::state_request) break;
    }
    return true;
}

bool waiting_for_registration(const Match& match) {
    for (const Seat& s : match.seats) {
        if (!s.host.faulted && !s.host.active) return true;
    }
    return false;
}

// An attached seat still waited for: to register, or to answer the tick being played.
bool waiting_for_attached(const Match& match) {
    for (const Seat& s : match.seats) {
        if (s.host.attached && !s.host.faulted && (!s.host.active || !s.answered)) return true;
    }
    return false;
}

// The seats that have not registered in time are faulted; an attached seat only when it
// was waited for until the stop.
void drop_unregistered(Match& match, bool attached_too) {
    for (int seat = 0; seat < seat_count; ++seat) {
        const SeatHost& host = match.seats[seat].host;
        if (host.faulted || host.active || (host.attached && !attached_too)) continue;
        const std::string waited =
            host.attached ? " before the match was stopped"
                          : " within " + std::to_string(match.settings.connect_ms) + " ms";
        drop_seat(match, seat, unregistered_fault(host, waited));
    }
}

// An attached seat is waited for without a deadline; the others have connect_ms.
void connect_agents(Match& match) {
    const int64_t deadline = platform::monotonic_ms() + match.settings.connect_ms;
    while (waiting_for_registration(match) && match_stop_requested == 0) {
        if (platform::monotonic_ms() >= deadline) {
            if (!waiting_for_attached(match)) break;
            drop_unregistered(match, false);
        }
        drain_errors(match);
        for (int seat = 0; seat < seat_count; ++seat) {
            if (!match.seats[seat].host.active) pump(match, seat, 5);
        }
    }
    drop_unregistered(match, true);
}

bool all_answered(const Match& match) {
    for (const Seat& s : match.seats) {
        if (s.host.active && !s.answered) return false;
    }
    return true;
}

// The requests held for a tick that had been sent are answered with the world's new tick.
void serve_held(Match& match) {
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        if (!s.held) continue;
        s.held = false;
        if (!s.host.faulted) serve_state(match, seat);
    }
}

// Every drain_errors_ms, not at every message: a tick is over in well under that, and two
// reads per message would be a good part of the host's system calls.
void drain_errors_when_due(Match& match) {
    const int64_t now = platform::monotonic_ms();
    if (now - match.errors_taken_at < drain_errors_ms) return;
    match.errors_taken_at = now;
    drain_errors(match);
}

// Sleeps until an agent that still takes part has sent something, the deadline passes or it
// is time to take the agents' standard error again; then reads what came.
void wait_and_pump(Match& match, int64_t deadline) {
    platform::Pipe* pipes[seat_count];
    bool unread = false;
    for (int seat = 0; seat < seat_count; ++seat) {
        const Seat& s = match.seats[seat];
        pipes[seat] = s.host.faulted ? nullptr : s.host.pipe;
        unread = unread || (!s.host.faulted && has_unread(s.host));
    }
    // An attached seat has no deadline: the host wakes as often as it would before one.
    const int left =
        waiting_for_attached(match) ? drain_errors_ms : platform::remaining_ms(deadline);
    bool ready[seat_count] = {};
    platform::wait_readable(pipes, seat_count,
                            unread                   ? 0
                            : left < drain_errors_ms ? left
                                                     : drain_errors_ms,
                            ready);
    drain_errors_when_due(match);
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        if (ready[seat] || has_unread(s.host)) {
            pump(match, seat, 0);
        } else if (!s.host.faulted && s.host.connected) {
            flush_outbox(match, seat);
        }
    }
}

// Serves both agents until both have answered this tick or its deadline has passed; the
// deadline runs from the moment the world reached the tick. An attached seat has none: the
// tick waits for its answer, and the other seat's answer counts as long as it waits.
void play_turn(Match& match) {
    const int64_t deadline = platform::monotonic_ms() + match.settings.turn_ms;
    serve_held(match);
    drain_errors_when_due(match);
    while (!all_answered(match) &&
           (platform::remaining_ms(deadline) > 0 || waiting_for_attached(match)) &&
           match_stop_requested == 0)
        wait_and_pump(match, deadline);
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        // An answer already delivered counts, even when serving the other agent made us late.
        if (s.host.active && !s.answered) pump(match, seat, 0);
        if (!s.host.active || s.answered) continue;
        match.events.push_back(GameEvent{EventKind::miss, seat, -1, -1, {}});
        ++match.behaviour[seat].misses;
        if (++s.misses_in_row < no_answer_turns) continue;
        drop_seat(match, seat, silent_fault(s.host));
    }
}

// An agent maps its control block after its registration and before its first state
// request, so once it has asked for a state (or faulted) the block's name has done its work:
// without it, nothing left can open the block, and a host that is killed from here on
// leaves nothing behind in the system's shared memory.
void remove_used_block_names(Match& match) {
    for (Seat& s : match.seats) {
        if (!s.host.faulted && s.last_sent_tick < 0) continue;
        remove_block_name(s.host);
    }
}

// False when the file could not take all that was written to it (a full disk, an I/O error).
bool close_file(std::FILE*& file) {
    if (file == nullptr) return true;
    const bool written = std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return written && closed;
}

// The end signal, a grace period (short when we were told to stop), then only our own
// agents are ended, with whatever they started, and the rest of their standard error is kept.
void end_agents(Match& match) {
    for (Seat& s : match.seats) signal_seat_end(s.host);
    const int64_t grace = match_stop_requested != 0 ? stop_grace_ms : grace_ms;
    const int64_t deadline = platform::monotonic_ms() + grace;
    for (int seat = 0; seat < seat_count; ++seat) {
        SeatHost& host = match.seats[seat].host;
        while (platform::monotonic_ms() < deadline && seat_agent_runs(host, 10))
            drain_errors(match);
        close_seat(host, static_cast<int>(grace < 500 ? grace : 500));
        match.report.teams[seat].stderr_truncated = host.errors_truncated;
    }
}

void finish_report(Match& match) {
    MatchReport& report = match.report;
    report.ticks_played = match.world.tick;
    for (int seat = 0; seat < seat_count; ++seat) {
        report.score[seat] = match.world.score[seat];
        report.counts[seat] = {match.world.counts[seat], match.behaviour[seat]};
        report.teams[seat].think = match.seats[seat].host.think.totals;
        finish_agent_drawings(match.seats[seat].host.drawings, match.seats[seat].host.think);
        report.teams[seat].drawings = match.seats[seat].host.drawings.counts;
    }
    report.winner = report.score[0] > report.score[1]   ? 0
                    : report.score[1] > report.score[0] ? 1
                                                        : -1;
}

// Each seat's think times, and its drawings when it made any, outside the replay's hash.
void write_seat_lines(const Match& match, ReplayWriter& replay) {
    for (int seat = 0; seat < seat_count; ++seat) {
        write_replay_unhashed(replay, think_line(seat, match.seats[seat].host.think));
        std::string drawn = drawings_line(seat, match.seats[seat].host.drawings);
        if (!drawn.empty()) write_replay_unhashed(replay, std::move(drawn));
    }
}

bool prepare(Match& match, std::string& error) {
    static std::atomic<unsigned> games_started{0};
    const unsigned game = games_started.fetch_add(1);
    const MatchSettings& settings = match.settings;
    for (int seat = 0; seat < seat_count; ++seat) {
        std::error_code failed;
        if (!fs::is_regular_file(platform::path_from_utf8(settings.agents[seat]), failed)) {
            error = "agent program not found: " + settings.agents[seat];
            return false;
        }
    }
    std::error_code failed;
    const fs::path out_dir = platform::path_from_utf8(settings.out_dir);
    fs::create_directories(out_dir, failed);
    if (!fs::is_directory(out_dir, failed)) {
        error = "cannot create the output folder " + settings.out_dir;
        return false;
    }
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        TeamReport& team = match.report.teams[seat];
        // Each seat its own block, which no other seat's agent can pause or end.
        team.agent = settings.agents[seat];
        team.label = settings.labels[seat];
        team.match_id = make_block_name(game) + "-" + std::to_string(seat);
        team.fault_tick = -1;
        team.checked_against = settings.editions[seat];
        team.attached = settings.attached[seat];
        s.host.attached = settings.attached[seat];
        s.check = start_command_check(settings.editions[seat]);
        match.seats[seat].host.think = start_think_clock(settings.ticks, settings.turn_ms);
        team.stderr_path = agent_file_path(settings.out_dir, team.match_id, AgentFile::errors);
        s.states = create_agent_file(settings.out_dir, team.match_id, AgentFile::states, error);
        if (s.states == nullptr) return false;
        s.commands = create_agent_file(settings.out_dir, team.match_id, AgentFile::commands, error);
        if (s.commands == nullptr) return false;
        if (!open_seat(s.host, team.match_id, error)) return false;
    }
    return true;
}

// A path as one word for a POSIX shell: in single quotes unless it needs none.
std::string shell_word(const std::string& text) {
    const bool plain = !text.empty() && text.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-./:+,=@%") == std::string::npos;
    if (plain) return text;
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What a person needs to start an attached seat's agent, said at once: its pipe is there.
void announce_attached_seat(int seat, const TeamReport& team) {
    const std::string command = terminal_text(shell_word(team.agent)) + " " + team.match_id;
    std::fprintf(stderr,
                 "tamo_match: seat %d waits for its agent, without a deadline (Ctrl-C stops): "
                 "match id %s\n"
                 "  start it by hand:    %s\n"
                 "  or under a debugger: gdb --args %s\n",
                 seat, team.match_id.c_str(), command.c_str(), command.c_str());
    std::fflush(stderr);
}

bool start_agents(Match& match, std::string& error) {
    for (int seat = 0; seat < seat_count; ++seat) {
        TeamReport& team = match.report.teams[seat];
        SeatHost& host = match.seats[seat].host;
        host.errors =
            create_agent_file(match.settings.out_dir, team.match_id, AgentFile::errors, error);
        if (host.errors == nullptr) return false;
        const MatchSettings& settings = match.settings;
        const SeatCage cage{settings.sandbox, settings.limits, settings.cells[seat],
                            settings.warden.c_str()};
        if (!start_seat(host, team.agent, cage, error)) return false;
        team.sandboxed = host.sandboxed;
        if (host.attached) announce_attached_seat(seat, team);
    }
    return true;
}

// The recorded world and its counts so far carry on: the agents start afresh in it.
void start_from_position(Match& match, const ReplayPosition& position) {
    match.world = position.world;
    std::copy(std::begin(position.behaviour), std::end(position.behaviour), match.behaviour);
    match.report.from_hash = hash_text(position.replay_hash);
    match.report.from_tick = position.tick;
}

}  // namespace

bool run_match(const MatchSettings& settings, MatchReport& report, std::string& error) {
    const int64_t started = platform::monotonic_ms();
    report = MatchReport{};
    report.seed = settings.seed;
    report.out_dir = settings.out_dir;
    Match match{settings, report, make_world(settings.seed), {}, {}, {}, {}, {}};
    if (settings.start != nullptr) start_from_position(match, *settings.start);
    bool ready = prepare(match, error) && start_agents(match, error);

    ReplayWriter replay{};
    report.replay_path = platform::join_path(settings.out_dir, "replay.jsonl");
    if (ready) {
        connect_agents(match);
        std::string reason;
        if (!open_replay(replay, report.replay_path, reason)) {
            error = "cannot write " + reason;
            ready = false;
        }
    }
    if (ready) {
        write_replay_header(replay, match.world, settings, report.teams);
        match.playing = true;
        while (match.world.tick < settings.ticks && match_stop_requested == 0) {
            const int32_t tick = match.world.tick;
            play_turn(match);
            remove_used_block_names(match);
            note_commands(match.world, match.behaviour, match.events);
            advance_world(match.world, match.events);
            bool answered[seat_count];
            for (int seat = 0; seat < seat_count; ++seat) {
                answered[seat] = match.seats[seat].answered;
                match.seats[seat].answered = false;
            }
            write_replay_tick(replay, match.world, tick, answered, match.events, match.differences);
            match.events.clear();
            match.differences.clear();
        }
    }
    end_agents(match);
    // A game whose files are not whole is no record of it: the first such file is named.
    std::string unwritten;
    for (int seat = 0; seat < seat_count; ++seat) {
        const std::string& id = report.teams[seat].match_id;
        if (!close_file(match.seats[seat].states) && unwritten.empty())
            unwritten = agent_file_path(settings.out_dir, id, AgentFile::states);
        if (!close_file(match.seats[seat].commands) && unwritten.empty())
            unwritten = agent_file_path(settings.out_dir, id, AgentFile::commands);
        if (match.seats[seat].host.errors_unwritten && unwritten.empty())
            unwritten = report.teams[seat].stderr_path;
    }
    if (!ready) return false;

    finish_report(match);
    write_seat_lines(match, replay);
    write_replay_result(replay, report);
    if (!close_replay(replay)) {
        error = "could not write all of " + report.replay_path;
        if (replay.failure != 0) error += std::string(": ") + std::strerror(replay.failure);
        return false;
    }
    if (!unwritten.empty()) {
        error = "could not write all of " + unwritten;
        return false;
    }
    report.replay_hash = hash_text(replay.hash);
    report.elapsed_ms = platform::monotonic_ms() - started;
    return true;
}

std::FILE* create_agent_file(const std::string& out_dir, const std::string& match_id,
                             AgentFile file, std::string& error) {
    std::string reason;
    std::FILE* created =
        platform::create_fresh_file(agent_file_path(out_dir, match_id, file), reason);
    if (created == nullptr) error = "cannot write " + reason;
    return created;
}
