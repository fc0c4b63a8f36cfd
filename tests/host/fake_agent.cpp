// A misbehaving agent for the match host's tests. Which fault it shows is fixed when it is
// built (FAKE_MODE), since an agent gets nothing but its match id.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/protocol.h"
#include "platform/agent_side.h"
#include "platform/host_side.h"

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

void send(platform::PipeHandle pipe, const void* bytes, int size) {
    platform::write_message(pipe, bytes, size);
}

void register_team(platform::PipeHandle pipe) {
    send(pipe, greeting_bytes, sizeof greeting_bytes);
    RegistrationRecord record;
    std::memset(&record, 0, sizeof record);
    fill_registration(record);
    record.team_name[0] = u'F';  // "Fyteam": a fake, visibly
    send(pipe, &record, sizeof record);
}

// Asks for a state and answers it with every hero told to walk to the centre.
bool play_turn(platform::PipeHandle pipe) {
    send(pipe, &state_request_byte, 1);
    WorldState state;
    if (!platform::read_whole(pipe, &state, sizeof state)) return false;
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
    platform::ArgChar name[platform::pipe_name_capacity] = {};
    const char* prefix = "\\\\.\\pipe\\TAMO";
    int n = 0;
    for (const char* p = prefix; *p != '\0'; ++p) name[n++] = static_cast<platform::ArgChar>(*p);
    for (const char* p = argv[1]; *p != '\0' && n < platform::pipe_name_capacity - 2; ++p) {
        name[n++] = static_cast<platform::ArgChar>(*p);
    }
    name[n++] = '\\';
    const platform::PipeHandle pipe = platform::open_host_pipe(name);
    if (pipe == platform::no_pipe) return 1;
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
            platform::read_whole(pipe, &state, sizeof state);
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
