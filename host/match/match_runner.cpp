#include "host/match/match_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>

#include "explain/command_check.h"
#include "host/match/agent_files.h"
#include "host/match/behaviour.h"
#include "host/match/conversation.h"
#include "host/match/replay_position.h"
#include "host/match/replay_writer.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/seat.h"
#include "platform/shared_block.h"

namespace fs = std::filesystem;

volatile std::sig_atomic_t match_stop_requested = 0;

namespace {

struct Seat {
    platform::Pipe* pipe = nullptr;
    platform::Process* child = nullptr;
    platform::SharedBlock* control = nullptr;  // its own: no other seat can pause or end it
    bool block_named = false;                  // its name still opens it
    Conversation talk = start_conversation();
    bool connected = false;
    bool active = false;  // registered and still taking part
    bool faulted = false;
    bool answered = false;  // the tick being played now
    bool held = false;      // a state request waits for the next tick (held pace)
    int32_t last_sent_tick = -1;
    int32_t misses_in_row = 0;
    std::FILE* states = nullptr;
    std::FILE* commands = nullptr;
    // Read from the agent and not yet acted on: one state request is answered per pass, so a
    // queue of requests cannot hold the host in one seat.
    uint8_t inbox[8192];
    int inbox_at = 0;
    int inbox_end = 0;
    // Written for the agent and not yet taken by its pipe: the host never waits on a reader.
    std::string outbox;
    size_t outbox_sent = 0;
    std::FILE* errors = nullptr;  // its standard error, kept up to stderr_cap_bytes
    int64_t errors_kept = 0;
    bool errors_end_line = true;  // the last byte kept ended a line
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

// The name of one seat's control block, which its agent takes from its id up to the first
// '-': unique per game and seat (the games a process plays at once are counted apart, and the
// random part keeps runs that share a process id apart), and with 64 random bits of its own,
// so that one seat's agent cannot work out the other seat's block or pipe from its own id.
std::string make_block_name(unsigned game) {
    std::random_device entropy;
    const uint64_t secret = (uint64_t{entropy()} << 32) | entropy();
    char text[64];
    std::snprintf(text, sizeof text, "tm%d_%u_%016llx", platform::current_process_id(), game,
                  static_cast<unsigned long long>(secret));
    return text;
}

// Keeps an agent's standard error up to the cap and drops the rest, so that an agent that
// floods it cannot fill the disk; the cut is marked once, on a line of its own.
void keep_errors(Seat& s, TeamReport& team, const char* bytes, int count) {
    const int64_t room = stderr_cap_bytes - s.errors_kept;
    const int kept = room < count ? static_cast<int>(room) : count;
    if (kept > 0) {
        std::fwrite(bytes, 1, static_cast<size_t>(kept), s.errors);
        s.errors_kept += kept;
        s.errors_end_line = bytes[kept - 1] == '\n';
    }
    if (kept == count || team.stderr_truncated) return;
    std::fprintf(s.errors, "%s[tamo_match: standard error cut at %lld bytes]\n",
                 s.errors_end_line ? "" : "\n", static_cast<long long>(stderr_cap_bytes));
    team.stderr_truncated = true;
}

// Takes what one agent has written on its standard error since the last call, without
// waiting, a bounded amount at a time so that a flood cannot hold up the match. Gone once
// the agent and all it started have closed the stream.
platform::Result drain_errors(Match& match, int seat) {
    Seat& s = match.seats[seat];
    if (s.errors == nullptr) return platform::Result::failed;
    char bytes[4096];
    int count = 0;
    platform::Result read = platform::Result::ok;
    for (int pass = 0; pass < 16; ++pass) {
        read = platform::read_process_errors(s.child, bytes, sizeof bytes, count);
        if (read != platform::Result::ok || count == 0) break;
        keep_errors(s, match.report.teams[seat], bytes, count);
    }
    std::fflush(s.errors);
    return read;
}

// Called often while agents run: a full pipe makes the agent wait in its next write.
void drain_errors(Match& match) {
    for (int seat = 0; seat < seat_count; ++seat) drain_errors(match, seat);
}

void drop_seat(Match& match, int seat, Outcome outcome, const std::string& detail) {
    Seat& s = match.seats[seat];
    if (s.faulted) return;
    s.faulted = true;
    s.active = false;
    TeamReport& team = match.report.teams[seat];
    team.outcome = outcome;
    team.detail = detail;
    team.fault_tick = match.playing ? match.world.tick : -1;
    team.last_bytes = last_bytes_hex(s.talk);
    // Its heroes stand still from here on; the match goes on without waiting for it.
    match.world.commands[seat] = stand_still_command();
    match.events.push_back(GameEvent{EventKind::fault, seat, -1, -1,
                                     std::string(outcome_name(outcome)) + ": " + detail});
}

void drop_gone_seat(Match& match, int seat) {
    Seat& s = match.seats[seat];
    int code = 0;
    std::string how = "closed its connection";
    if (platform::wait_process(s.child, 200, code) == platform::Result::ok)
        how = "ended with exit code " + std::to_string(code);
    if (is_mid_record(s.talk)) {
        drop_seat(match, seat, Outcome::truncated, "stopped in the middle of a message and " + how);
    } else {
        drop_seat(match, seat, s.connected ? Outcome::exited : Outcome::no_connect, how);
    }
}

const WorldState& view_of(Match& match, int seat) {
    if (match.view_tick[seat] != match.world.tick) {
        match.views[seat] = view_for_seat(match.world, seat);
        match.view_tick[seat] = match.world.tick;
    }
    return match.views[seat];
}

void take_registration(Match& match, int seat) {
    const RegistrationRecord record = heard_registration(match.seats[seat].talk);
    TeamReport& team = match.report.teams[seat];
    team.registered = true;
    team.team_name = slot_text(record.team_name, 20);
    for (int i = 0; i < hero_count; ++i) team.hero_names[i] = slot_text(record.hero_names[i], 20);
    team.contact = slot_text(record.contact, 40);
    match.seats[seat].active = true;
}

// Hands the pipe what it takes now of the seat's unsent bytes, without waiting.
void flush_outbox(Match& match, int seat) {
    Seat& s = match.seats[seat];
    while (!s.faulted && s.outbox_sent < s.outbox.size()) {
        int sent = 0;
        const int left = static_cast<int>(s.outbox.size() - s.outbox_sent);
        if (platform::write_some(s.pipe, s.outbox.data() + s.outbox_sent, left, sent) !=
            platform::Result::ok) {
            drop_gone_seat(match, seat);
            return;
        }
        if (sent == 0) break;
        s.outbox_sent += static_cast<size_t>(sent);
    }
    if (s.outbox_sent == s.outbox.size()) {
        s.outbox.clear();
        s.outbox_sent = 0;
    } else if (s.outbox_sent > s.outbox.size() / 2) {
        s.outbox.erase(0, s.outbox_sent);
        s.outbox_sent = 0;
    }
}

void serve_state(Match& match, int seat) {
    Seat& s = match.seats[seat];
    const WorldState& state = view_of(match, seat);
    s.outbox.append(reinterpret_cast<const char*>(&state), sizeof state);
    flush_outbox(match, seat);
    if (s.faulted) return;
    if (s.outbox.size() - s.outbox_sent > outbox_cap_bytes) {
        drop_seat(match, seat, Outcome::flooded,
                  "asked for states faster than it read them: more than " +
                      std::to_string(outbox_cap_bytes) + " bytes unsent");
        return;
    }
    // Counted as its stream holds them, so that a reader of the stream knows where it ends.
    if (std::fwrite(&state, sizeof state, 1, s.states) == 1) ++match.report.teams[seat].states_sent;
    s.last_sent_tick = state.tick;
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
    Seat& s = match.seats[seat];
    const CommandRecord command = heard_command(s.talk);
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
    char detail[96];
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
            std::snprintf(detail, sizeof detail,
                          "greeting byte %d was 0x%02x, expected 6a 00 00 00", s.talk.have,
                          s.talk.offending);
            drop_seat(match, seat, Outcome::bad_greeting, detail);
            break;
        case Heard::bad_byte:
            std::snprintf(detail, sizeof detail,
                          "sent byte 0x%02x where a state request or command marker belongs",
                          s.talk.offending);
            drop_seat(match, seat, Outcome::bad_byte, detail);
            break;
    }
}

// A connection to the seat's pipe from a process that is not its agent: closed unread by
// the platform; said here, on the host's standard error and in the replay.
void report_intruder(Match& match, int seat, int intruder) {
    const std::string who =
        intruder > 0 ? "process " + std::to_string(intruder) : std::string("a process");
    const std::string detail = who + " is not this seat's agent: its connection was refused";
    std::fprintf(stderr, "tamo_match: %s: %s\n", match.report.teams[seat].match_id.c_str(),
                 detail.c_str());
    match.events.push_back(GameEvent{EventKind::refused, seat, -1, -1, detail});
}

// Waits up to wait_ms for the seat's own agent to connect; true when anything happened.
bool await_connection(Match& match, int seat, int wait_ms) {
    Seat& s = match.seats[seat];
    int intruder = 0;
    const platform::Result accepted = platform::accept_agent(s.pipe, s.child, wait_ms, intruder);
    if (accepted == platform::Result::refused) {
        report_intruder(match, seat, intruder);
        return true;
    }
    s.connected = accepted == platform::Result::ok;
    int code = 0;
    if (!s.connected && platform::wait_process(s.child, 0, code) == platform::Result::ok) {
        drop_seat(match, seat, Outcome::no_connect,
                  "ended with exit code " + std::to_string(code) + " without connecting");
    }
    return s.connected;
}

bool has_unread(const Seat& s) {
    return s.inbox_at < s.inbox_end;
}

// Reads what the agent has sent, waiting up to wait_ms, and acts on it, answering at most
// one state request: the rest waits in the inbox for the next pass. True when anything
// arrived or was taken apart.
bool pump(Match& match, int seat, int wait_ms) {
    Seat& s = match.seats[seat];
    if (s.faulted) return false;
    if (!s.connected) return await_connection(match, seat, wait_ms);
    flush_outbox(match, seat);
    if (!has_unread(s)) {
        int count = 0;
        const platform::Result read =
            platform::read_some(s.pipe, s.inbox, sizeof s.inbox, count, wait_ms);
        if (read == platform::Result::gone || read == platform::Result::failed) {
            drop_gone_seat(match, seat);
            return true;
        }
        s.inbox_at = 0;
        s.inbox_end = count;
        if (count == 0) return false;
    }
    while (has_unread(s) && !s.faulted) {
        Heard heard;
        s.inbox_at += static_cast<int>(listen(
            s.talk, s.inbox + s.inbox_at, static_cast<size_t>(s.inbox_end - s.inbox_at), heard));
        act_on(match, seat, heard);
        if (heard == Heard::state_request) break;
    }
    return true;
}

bool waiting_for_registration(const Match& match) {
    for (const Seat& s : match.seats) {
        if (!s.faulted && !s.active) return true;
    }
    return false;
}

void connect_agents(Match& match) {
    const int64_t deadline = platform::monotonic_ms() + match.settings.connect_ms;
    while (waiting_for_registration(match) && platform::monotonic_ms() < deadline &&
           match_stop_requested == 0) {
        drain_errors(match);
        for (int seat = 0; seat < seat_count; ++seat) {
            if (!match.seats[seat].active) pump(match, seat, 5);
        }
    }
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        if (s.faulted || s.active) continue;
        const std::string waited = " within " + std::to_string(match.settings.connect_ms) + " ms";
        if (!s.connected) {
            drop_seat(match, seat, Outcome::no_connect, "did not open its pipe" + waited);
        } else if (s.talk.received > 0) {
            drop_seat(match, seat, Outcome::truncated,
                      "did not finish its greeting and registration" + waited);
        } else {
            drop_seat(match, seat, Outcome::no_answer, "connected but sent no greeting" + waited);
        }
    }
}

bool all_answered(const Match& match) {
    for (const Seat& s : match.seats) {
        if (s.active && !s.answered) return false;
    }
    return true;
}

// The requests held for a tick that had been sent are answered with the world's new tick.
void serve_held(Match& match) {
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        if (!s.held) continue;
        s.held = false;
        if (!s.faulted) serve_state(match, seat);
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
        pipes[seat] = s.faulted ? nullptr : s.pipe;
        unread = unread || (!s.faulted && has_unread(s));
    }
    const int left = platform::remaining_ms(deadline);
    bool ready[seat_count] = {};
    platform::wait_readable(pipes, seat_count,
                            unread                   ? 0
                            : left < drain_errors_ms ? left
                                                     : drain_errors_ms,
                            ready);
    drain_errors_when_due(match);
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        if (ready[seat] || has_unread(s)) {
            pump(match, seat, 0);
        } else if (!s.faulted && s.connected) {
            flush_outbox(match, seat);
        }
    }
}

// Serves both agents until both have answered this tick or its deadline has passed; the
// deadline runs from the moment the world reached the tick.
void play_turn(Match& match) {
    const int64_t deadline = platform::monotonic_ms() + match.settings.turn_ms;
    serve_held(match);
    drain_errors_when_due(match);
    while (!all_answered(match) && platform::remaining_ms(deadline) > 0 &&
           match_stop_requested == 0)
        wait_and_pump(match, deadline);
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        // An answer already delivered counts, even when serving the other agent made us late.
        if (s.active && !s.answered) pump(match, seat, 0);
        if (!s.active || s.answered) continue;
        match.events.push_back(GameEvent{EventKind::miss, seat, -1, -1, {}});
        ++match.behaviour[seat].misses;
        if (++s.misses_in_row < no_answer_turns) continue;
        const std::string detail =
            "no command for " + std::to_string(no_answer_turns) + " turns in a row";
        if (is_mid_record(s.talk)) {
            drop_seat(match, seat, Outcome::truncated,
                      "stopped in the middle of a message: " + detail);
        } else {
            drop_seat(match, seat, Outcome::no_answer, detail);
        }
    }
}

// An agent maps its control block after its registration and before its first state
// request, so once it has asked for a state (or faulted) the block's name has done its work:
// without it, nothing left can open the block, and a host that is killed from here on
// leaves nothing behind in the system's shared memory.
void remove_used_block_names(Match& match) {
    for (Seat& s : match.seats) {
        if (!s.block_named || (!s.faulted && s.last_sent_tick < 0)) continue;
        platform::remove_block_name(s.control);
        s.block_named = false;
    }
}

void close_file(std::FILE*& file) {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
}

// The end signal, a grace period (short when we were told to stop), then only our own
// agents are ended, with whatever they started, and the rest of their standard error is kept.
void end_agents(Match& match) {
    for (Seat& s : match.seats)
        if (s.control != nullptr) platform::block_bytes(s.control)[0] = signal_end;
    const int64_t grace = match_stop_requested != 0 ? stop_grace_ms : grace_ms;
    const int64_t deadline = platform::monotonic_ms() + grace;
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        int code = 0;
        while (platform::monotonic_ms() < deadline &&
               platform::wait_process(s.child, 10, code) == platform::Result::timeout) {
            drain_errors(match);
        }
        if (platform::stop_process(s.child) == platform::Result::timeout) {
            std::fprintf(stderr, "tamo_match: the system did not end agent %s\n",
                         match.report.teams[seat].match_id.c_str());
        }
        // Everything that could write the stream has ended: read it to its end, bounded in
        // case something escaped our reach and still holds it.
        const int64_t drained_by = platform::monotonic_ms() + (grace < 500 ? grace : 500);
        while (drain_errors(match, seat) == platform::Result::ok &&
               platform::remaining_ms(drained_by) > 0)
            platform::sleep_ms(1);
        platform::kill_process(s.child);
        close_file(s.errors);
        platform::close_pipe(s.pipe);
        platform::close_shared_block(s.control, true);
    }
}

void finish_report(Match& match) {
    MatchReport& report = match.report;
    report.ticks_played = match.world.tick;
    for (int seat = 0; seat < seat_count; ++seat) {
        report.score[seat] = match.world.score[seat];
        report.counts[seat] = {match.world.counts[seat], match.behaviour[seat]};
    }
    report.winner = report.score[0] > report.score[1]   ? 0
                    : report.score[1] > report.score[0] ? 1
                                                        : -1;
}

bool prepare(Match& match, std::string& error) {
    static std::atomic<unsigned> games_started{0};
    const unsigned game = games_started.fetch_add(1);
    const MatchSettings& settings = match.settings;
    for (int seat = 0; seat < seat_count; ++seat) {
        std::error_code failed;
        if (!fs::is_regular_file(settings.agents[seat], failed)) {
            error = "agent program not found: " + settings.agents[seat];
            return false;
        }
    }
    std::error_code failed;
    fs::create_directories(settings.out_dir, failed);
    if (!fs::is_directory(settings.out_dir, failed)) {
        error = "cannot create the output folder " + settings.out_dir;
        return false;
    }
    for (int seat = 0; seat < seat_count; ++seat) {
        Seat& s = match.seats[seat];
        TeamReport& team = match.report.teams[seat];
        // Each seat its own block, which no other seat's agent can pause or end.
        const std::string block = make_block_name(game);
        team.agent = settings.agents[seat];
        team.label = settings.labels[seat];
        team.match_id = block + "-" + std::to_string(seat);
        team.fault_tick = -1;
        team.checked_against = settings.editions[seat];
        s.check = start_command_check(settings.editions[seat]);
        team.stderr_path = agent_file_path(settings.out_dir, team.match_id, AgentFile::errors);
        s.states = create_agent_file(settings.out_dir, team.match_id, AgentFile::states, error);
        if (s.states == nullptr) return false;
        s.commands = create_agent_file(settings.out_dir, team.match_id, AgentFile::commands, error);
        if (s.commands == nullptr) return false;
        if (platform::open_shared_block(block.c_str(), control_block_size, s.control) !=
            platform::Result::ok) {
            error = "cannot create the control block " + block;
            return false;
        }
        // A block left behind by an earlier run may still hold its 'E'.
        platform::block_bytes(s.control)[0] = 0;
        s.block_named = true;
    }
    return true;
}

bool start_agents(Match& match, std::string& error) {
    for (int seat = 0; seat < seat_count; ++seat) {
        TeamReport& team = match.report.teams[seat];
        Seat& s = match.seats[seat];
        s.errors =
            create_agent_file(match.settings.out_dir, team.match_id, AgentFile::errors, error);
        if (s.errors == nullptr) return false;
        char pipe_name[pipe_name_capacity];
        if (!make_pipe_name(team.match_id.c_str(), pipe_name)) {
            error = "cannot name the pipe for " + team.match_id;
            return false;
        }
        const std::string block = team.match_id.substr(0, team.match_id.find('-'));
        const platform::AgentCage cage{
            match.settings.sandbox ? platform::Isolation::sandbox : platform::Isolation::none,
            pipe_name, block.c_str(), match.settings.limits};
        if (platform::start_agent(team.agent.c_str(), team.match_id.c_str(), cage, s.child,
                                  s.pipe) != platform::Result::ok) {
            error = std::string("cannot start the agent program ") + team.agent +
                    (match.settings.sandbox ? " in its sandbox" : "");
            return false;
        }
        team.sandboxed = platform::is_sandboxed(s.child);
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
    report.replay_path = (fs::path(settings.out_dir) / "replay.jsonl").string();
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
    for (int seat = 0; seat < seat_count; ++seat) {
        close_file(match.seats[seat].states);
        close_file(match.seats[seat].commands);
    }
    if (!ready) return false;

    finish_report(match);
    write_replay_result(replay, report);
    if (!close_replay(replay)) {
        error = "could not write all of " + report.replay_path;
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
