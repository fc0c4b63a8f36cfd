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

#ifndef _WIN32
#include <unistd.h>
#endif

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
};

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

void register_team(platform::Pipe* pipe) {
    send(pipe, greeting_bytes, sizeof greeting_bytes);
    RegistrationRecord record;
    std::memset(&record, 0, sizeof record);
    fill_registration(record);
    record.team_name[0] = u'F';  // "Fyteam": a fake, visibly
    send(pipe, &record, sizeof record);
}

// Asks for a state and answers it with every hero told to walk to the centre.
bool play_turn(platform::Pipe* pipe) {
    send(pipe, &state_request_byte, 1);
    WorldState state;
    if (!receive(pipe, &state, sizeof state)) return false;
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
    register_team(pipe);
    if (mode == never_answers) stall();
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
