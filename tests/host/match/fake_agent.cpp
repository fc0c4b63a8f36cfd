// A misbehaving agent for the match host's tests. Which fault it shows is fixed when it is
// built (FAKE_MODE), since an agent gets nothing but its match id.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/protocol.h"
#include "platform/clock.h"
#include "platform/pipe.h"

namespace {

enum Mode {
    never_connects,
    wrong_greeting,
    unknown_byte,
    stops_mid_record,
    exits,
    crashes,
    never_answers
};

void stall() {
    for (;;) platform::sleep_ms(1000);  // until the host ends us
}

void send(platform::Pipe* pipe, const void* bytes, int size) {
    platform::write_all(pipe, bytes, size);
}

// Reads one whole record, reading again after a failed read; false when the host has gone.
bool receive(platform::Pipe* pipe, void* buffer, int size) {
    auto* next = static_cast<uint8_t*>(buffer);
    int left = size;
    while (left > 0) {
        int count = 0;
        if (platform::read_some(pipe, next, left, count) == platform::Result::gone) return false;
        next += count;
        left -= count;
    }
    return true;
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
    platform::Pipe* pipe = nullptr;
    if (!make_pipe_name(argv[1], name) ||
        platform::connect_pipe(name, pipe) != platform::Result::ok)
        return 1;
    if (mode == wrong_greeting) {
        send(pipe, "hi!!", 4);
        stall();
    }
    register_team(pipe);
    if (mode == never_answers) stall();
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
