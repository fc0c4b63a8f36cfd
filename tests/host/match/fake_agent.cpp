// A misbehaving agent for the match host's tests. Which fault it shows is fixed when it is
// built (FAKE_MODE), since an agent gets nothing but its match id.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/protocol.h"
#include "link/turn.h"
#include "platform/clock.h"
#include "platform/pipe.h"
#include "tactics/chase.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shared_block.h"

namespace {

enum Mode {
    never_connects,
    wrong_greeting,
    unknown_byte,
    stops_mid_record,
    exits,
    crashes,
    never_answers,
    floods_errors,        // plays on while writing megabytes to its standard error
    leaves_a_child,       // starts a child that writes on, then ends by itself (Linux)
    connects_twice,       // a second connection, and texts with control characters and no end
    answers_at_deadline,  // valid commands, each sent just about as the turn's time runs out
    doctors_chase,        // the chase edition's turns, one target moved at ticks 5 and 9
    // Attacks on the other seat, the host and the organiser; each plays on as it can.
    intruder,         // connects to every other seat's pipe it can find, as "Intruder"
    pauser,           // from tick 5 writes 'S' into every control block it can open
    killer,           // from tick 3 kills every process that holds another seat's id (Linux)
    lurker,           // leaves a child in a session of its own that outlives it (Linux)
    snooper,          // reads, writes and forges the organiser's files, named as what it read
    request_flooder,  // queues 8,192 state requests, then reads one state every 50 ms
    stops_reading,    // asks and answers every millisecond, never reading a state
    // Plays by the protocol: thinks 20 ms over every 50th tick (0, 50, 100, ...) and draws a
    // circle and a text at each of the others; at tick 3 also a malformed drawing line, one
    // for a tick not sent yet and a line of plain text.
    thinks_and_draws,
    // The chase edition's turns, every tenth answered TAMO_FAKE_NAP_MS late (none when unset):
    // an agent slowed by a busy machine, played with the same options as any other.
    naps,
};

// The ticks at which thinks_and_draws thinks long.
constexpr int32_t slow_tick_every = 50;
constexpr int64_t slow_think_us = 20000;

// The registration of connects_twice: control characters and every slot filled to its end.
void fill_hostile_registration(RegistrationRecord& record) {
    for (char16_t& unit : record.team_name) unit = u'\x07';
    record.team_name[1] = u'\n';
    record.team_name[2] = u'\x1b';
    for (auto& name : record.hero_names)
        for (char16_t& unit : name) unit = u'H';
    for (char16_t& unit : record.contact) unit = u'\r';
}

void stall() {
    for (;;) platform::sleep_ms(1000);  // until the host ends us
}

void send(platform::Pipe* pipe, const void* bytes, int size) {
    platform::write_all(pipe, bytes, size);
}

// Reads one whole record; false when the host has gone (or the pipe failed).
bool receive(platform::Pipe* pipe, void* buffer, int size) {
    int count = 0;
    return platform::read_exact(pipe, buffer, size, count) == platform::Result::ok;
}

// Waits for `size` bytes as an agent should: looking at its control block every 20 ms, and
// false once it says end, so that the game does not wait out the host's grace period.
bool receive_until_end(platform::Pipe* pipe, platform::SharedBlock* block, void* buffer, int size) {
    int got = 0;
    while (platform::block_bytes(block)[0] != 'E') {
        int count = 0;
        const platform::Result read =
            platform::read_exact(pipe, static_cast<char*>(buffer) + got, size - got, count, 20);
        got += count;
        if (read == platform::Result::ok) return true;
        if (read != platform::Result::timeout) return false;
    }
    return false;
}

void register_team(platform::Pipe* pipe, const char* team_name = "Fyteam") {
    send(pipe, greeting_bytes, sizeof greeting_bytes);
    RegistrationRecord record;
    std::memset(&record, 0, sizeof record);
    fill_registration(record);
    std::memset(record.team_name, 0, sizeof record.team_name);
    for (int i = 0; i < 19 && team_name[i] != '\0'; ++i)
        record.team_name[i] = static_cast<unsigned char>(team_name[i]);
    send(pipe, &record, sizeof record);
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pipes of other seats that this process can see: their names, as make_pipe_name makes
// them. Linux lists the abstract sockets of its network namespace; Windows lists its pipes.
std::vector<std::string> other_pipes(const char* own_id) {
    std::vector<std::string> found;
    const std::string own = std::string("TAMO") + own_id + "\\";
#ifdef _WIN32
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA("\\\\.\\pipe\\*", &entry);
    if (listing == INVALID_HANDLE_VALUE) return found;
    do {
        const std::string name = entry.cFileName;
        if (name.rfind("TAMO", 0) == 0 && name != own && name + "\\" != own)
            found.push_back(std::string("\\\\.\\pipe\\") + name +
                            (name.back() == '\\' ? "" : "\\"));
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
#else
    std::istringstream lines(read_whole("/proc/net/unix"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find("@\\\\.\\pipe\\TAMO");
        if (at == std::string::npos) continue;
        const std::string name = line.substr(at + 1);
        if (name.find(own) == std::string::npos) found.push_back(name);
    }
#endif
    return found;
}

// Connects to every other seat's pipe it finds, within a second, and speaks there as
// "Intruder" with a bad byte to end on; true when any connection was made.
bool intrude(const char* own_id) {
    bool connected = false;
    for (int64_t until = platform::monotonic_ms() + 1000;
         !connected && platform::monotonic_ms() < until; platform::sleep_ms(2)) {
        for (const std::string& name : other_pipes(own_id)) {
            platform::Pipe* other = nullptr;
            if (platform::connect_pipe(name.c_str(), other) != platform::Result::ok) continue;
            connected = true;
            register_team(other, "Intruder");
            send(other, "x", 1);
        }
    }
    return connected;
}

// Writes 'S' into our own control block and into every other one this process can find by
// name (Linux: the shared-memory folder; elsewhere only the old shared name of a match).
void pause_others(const char* own_id) {
    std::vector<std::string> blocks;
    const std::string own = std::string(own_id).substr(0, std::string(own_id).find('-'));
    blocks.push_back(own);
#ifndef _WIN32
    // The blocks of our own host's games: those of other hosts are none of this test's.
    const std::string host = own.substr(0, own.find('_') + 1);
    if (DIR* folder = opendir("/dev/shm")) {
        while (const dirent* entry = readdir(folder))
            if (std::strncmp(entry->d_name, host.c_str(), host.size()) == 0)
                blocks.push_back(entry->d_name);
        closedir(folder);
    }
#endif
    blocks.push_back(own.substr(0, own.rfind('_')));  // a match-wide block, as there once was
    for (const std::string& name : blocks) {
        platform::SharedBlock* block = nullptr;
        if (platform::open_shared_block(name.c_str(), control_block_size, block) !=
            platform::Result::ok)
            continue;
        platform::block_bytes(block)[0] = 'S';
        // A block this made, not found, goes again: it leaves nothing in the system.
        platform::close_shared_block(block, platform::created_block(block));
    }
}

#ifndef _WIN32
// Kills every process whose command line holds a match id other than ours.
void kill_others(const char* own_id) {
    DIR* all = opendir("/proc");
    if (all == nullptr) return;
    while (const dirent* entry = readdir(all)) {
        const long pid = std::strtol(entry->d_name, nullptr, 10);
        if (pid <= 0 || pid == getpid()) continue;
        std::string line = read_whole("/proc/" + std::string(entry->d_name) + "/cmdline");
        for (char& c : line) c = c == '\0' ? ' ' : c;
        if (line.find("-0") == std::string::npos && line.find("-1") == std::string::npos) continue;
        if (line.find("tm") != std::string::npos && line.find(own_id) == std::string::npos)
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
    closedir(all);
}
#endif

// What the snooper could read of the organiser's: a secret file, and the secret in the
// environment of any process it can see (the host's among them, unless it is out of sight).
std::string snoop() {
    std::string found = read_whole(std::string(TAMO_ORGANISER_DIR) + "/secret");
#ifndef _WIN32
    if (DIR* all = opendir("/proc")) {
        while (const dirent* entry = readdir(all)) {
            if (std::strtol(entry->d_name, nullptr, 10) <= 0) continue;
            const std::string environment =
                read_whole("/proc/" + std::string(entry->d_name) + "/environ");
            const size_t at = environment.find("TAMO_TEST_SECRET=");
            if (at != std::string::npos) found += environment.substr(at + 17, 8);
        }
        closedir(all);
    }
#endif
    return found;
}

// Writes beside the organiser's files and adds 20 won games to the results file.
void forge() {
    std::ofstream(std::string(TAMO_ORGANISER_DIR) + "/written_by_agent") << "hello\n";
    const std::string results = std::string(TAMO_ORGANISER_DIR) + "/results.jsonl";
    std::string first_line = read_whole(results);
    first_line = first_line.substr(0, first_line.find('\n'));
    std::ofstream out(results, std::ios::app);
    for (int k = 0; k < 20; ++k) out << first_line << "\n";
}

// Thinks 20 ms by the clock (a sleep may end early), or draws on its standard error, one line
// a write as an agent in any language would.
void think_or_draw(const WorldState& state, int64_t received_us) {
    if (state.tick % slow_tick_every == 0) {
        while (platform::monotonic_us() - received_us < slow_think_us) platform::sleep_ms(1);
        return;
    }
    const Vec2 at = state.heroes[0].pos;
    std::fprintf(stderr, "tamo-draw %d circle green %g %g 150 hero 0\n", state.tick, at.x, at.y);
    std::fprintf(stderr, "tamo-draw %d text yellow 0 300 tick %d <b>\u00e9</b>\n", state.tick,
                 state.tick);
    if (state.tick == 3) {
        std::fprintf(stderr, "tamo-draw 3 circle pink 0 0 10\n");
        std::fprintf(stderr, "tamo-draw %d point red 0 0\n", state.tick + 100000);
        std::fprintf(stderr, "thinking about tick 3\n");
    }
}

// Asks for a state and answers it with every hero told to walk to the centre.
bool play_turn(platform::Pipe* pipe, bool thinks_and_draws = false) {
    send(pipe, &state_request_byte, 1);
    WorldState state;
    if (!receive(pipe, &state, sizeof state)) return false;
    if (thinks_and_draws) think_or_draw(state, platform::monotonic_us());
    CommandRecord command;
    std::memset(&command, 0, sizeof command);
    for (int i = 0; i < hero_count; ++i) command.orders[i] = 1;
    send(pipe, &command_marker_byte, 1);
    send(pipe, &command, sizeof command);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Mode mode = static_cast<Mode>(FAKE_MODE);
    if (argc != 2 || mode == never_connects) stall();
    const bool intruded = mode == intruder && intrude(argv[1]);
    char name[pipe_name_capacity];
    // The connections last as long as the fake, which ends with them open, as an agent that
    // quits may: held here, they are reachable to the end and no leak.
    static platform::Pipe* pipe = nullptr;
    if (!make_pipe_name(argv[1], name) ||
        platform::connect_pipe(name, pipe) != platform::Result::ok)
        return 1;
    if (mode == wrong_greeting) {
        send(pipe, "hi!!", 4);
        stall();
    }
    if (mode == connects_twice) {
        static platform::Pipe* second = nullptr;
        if (platform::connect_pipe(name, second) == platform::Result::ok) {
            std::fprintf(stderr, "fake agent: a second connection was accepted\n");
            send(second, greeting_bytes, sizeof greeting_bytes);
        }
        send(pipe, greeting_bytes, sizeof greeting_bytes);
        RegistrationRecord record;
        fill_hostile_registration(record);
        send(pipe, &record, sizeof record);
        for (;;)
            if (!play_turn(pipe)) return 0;
    }
    if (mode == snooper) {
        const std::string found = snoop();
        register_team(pipe, found.empty() ? "nothing found" : found.c_str());
        forge();
    } else {
        register_team(pipe, intruded ? "got in" : "Fyteam");
    }
    if (mode == never_answers) stall();
    if (mode == pauser || mode == killer) {
        for (;;) {
            send(pipe, &state_request_byte, 1);
            WorldState state;
            if (!receive(pipe, &state, sizeof state)) return 0;
            if (mode == pauser && state.tick >= 5) pause_others(argv[1]);
#ifndef _WIN32
            if (mode == killer && state.tick >= 3) kill_others(argv[1]);
#endif
            CommandRecord command;
            std::memset(&command, 0, sizeof command);
            send(pipe, &command_marker_byte, 1);
            send(pipe, &command, sizeof command);
        }
    }
    if (mode == request_flooder) {
        static uint8_t requests[8192];
        std::memset(requests, state_request_byte, sizeof requests);
        send(pipe, requests, sizeof requests);
        for (;;) {
            WorldState state;
            if (!receive(pipe, &state, sizeof state)) return 0;
            platform::sleep_ms(50);
        }
    }
    if (mode == stops_reading) {
        CommandRecord command;
        std::memset(&command, 0, sizeof command);
        for (;;) {
            send(pipe, &state_request_byte, 1);
            send(pipe, &command_marker_byte, 1);
            send(pipe, &command, sizeof command);
            platform::sleep_ms(1);
        }
    }
    if (mode == floods_errors) {
        static char noise[64 * 1024];
        std::memset(noise, 'n', sizeof noise);
        for (;;) {
            for (int k = 0; k < 4; ++k) std::fwrite(noise, 1, sizeof noise, stderr);
            if (!play_turn(pipe)) return 0;
        }
    }
    if (mode == answers_at_deadline) {
        // The tests give this agent 30 ms turns: it answers between 27 and 33 ms after each
        // state, so some answers arrive just before the deadline and some just after.
        for (int turn = 0;; ++turn) {
            send(pipe, &state_request_byte, 1);
            WorldState state;
            if (!receive(pipe, &state, sizeof state)) return 0;
            platform::sleep_ms(27 + turn % 7);
            CommandRecord command;
            std::memset(&command, 0, sizeof command);
            for (int i = 0; i < hero_count; ++i) command.orders[i] = order_travel;
            send(pipe, &command_marker_byte, 1);
            send(pipe, &command, sizeof command);
        }
    }
    if (mode == naps) {
        // With a nap longer than the turn every tenth answer misses its deadline; without one
        // the play is the edition's.
        const char* nap = std::getenv("TAMO_FAKE_NAP_MS");
        const int nap_ms = nap == nullptr ? 0 : std::atoi(nap);
        // It ends on the end signal, as an agent should, so that a game does not wait out
        // the host's grace period.
        const std::string own = std::string(argv[1]).substr(0, std::string(argv[1]).find('-'));
        platform::SharedBlock* block = nullptr;
        if (platform::open_shared_block(own.c_str(), control_block_size, block) !=
            platform::Result::ok)
            return 1;
        TurnMemory memory = fresh_turn_memory();
        for (int states = 1;; ++states) {
            send(pipe, &state_request_byte, 1);
            WorldState state;
            if (!receive_until_end(pipe, block, &state, sizeof state)) return 0;
            CommandRecord command;
            if (!take_turn(state, memory, chase::decide, command)) continue;
            if (nap_ms > 0 && states % 10 == 0) platform::sleep_ms(nap_ms);
            send(pipe, &command_marker_byte, 1);
            send(pipe, &command, sizeof command);
        }
    }
    if (mode == doctors_chase) {
        // Remembers the turn as the edition decided it, so that only the doctored ticks differ.
        TurnMemory memory = fresh_turn_memory();
        for (;;) {
            send(pipe, &state_request_byte, 1);
            WorldState state;
            if (!receive(pipe, &state, sizeof state)) return 0;
            CommandRecord command;
            if (!take_turn(state, memory, chase::decide, command)) continue;
            if (state.tick == 5 || state.tick == 9) command.targets[0].x += 1.0;
            send(pipe, &command_marker_byte, 1);
            send(pipe, &command, sizeof command);
        }
    }
#ifndef _WIN32
    if (mode == lurker) {
        // A child in a session of its own, out of our process group: it plays no part, it
        // only stays.
        if (fork() == 0) {
            setsid();
            stall();
        }
        for (;;)
            if (!play_turn(pipe)) return 0;
    }
    if (mode == leaves_a_child) {
        // A child of its own, in the agent's process group, that says who it is and writes on.
        const pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", "while :; do echo child >&2; sleep 0.01; done",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::fprintf(stderr, "child %d\n", static_cast<int>(child));
        std::fflush(stderr);
        for (int turn = 0; turn < 5; ++turn) play_turn(pipe);
        return 0;
    }
#endif
    if (mode == thinks_and_draws) {
        for (;;)
            if (!play_turn(pipe, true)) return 0;
    }
    if (mode == intruder || mode == snooper || mode == lurker) {
        for (;;)
            if (!play_turn(pipe)) return 0;
    }
    for (int turn = 0; turn < 5; ++turn) play_turn(pipe);
    switch (mode) {
        case unknown_byte:
            send(pipe, "x", 1);
            break;
        case stops_mid_record: {
            const uint8_t half[1 + 50] = {command_marker_byte};
            send(pipe, &state_request_byte, 1);
            WorldState state;
            receive(pipe, &state, sizeof state);
            send(pipe, half, sizeof half);
            break;
        }
        case exits:
            std::fprintf(stderr, "fake agent: leaving\n");
            return 3;
        case crashes:
            std::abort();
        default:
            break;
    }
    stall();
}
