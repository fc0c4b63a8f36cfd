#include "link/host_link.h"

#include <atomic>
#include <cstring>

namespace {

// Written by the main thread before the decision thread exists (its creation orders the
// writes), then used only by the decision thread.
platform::PipeHandle host_pipe = platform::no_pipe;
DecideFn tactics_decide = nullptr;

// The decision thread's own records: fixed, reused every turn, never allocated.
TurnMemory turn_memory{};
alignas(WorldState) uint8_t receive_buffer[sizeof(WorldState)];
WorldState state_copy;
CommandRecord command;

// Set by whichever thread finds the host gone; the control loop then ends the agent as on
// 'E'. A lock-free atomic: the decision thread takes no lock the main thread may need.
std::atomic<bool> host_gone{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr uint8_t suspend_signal = 'S';
constexpr uint8_t resume_signal = 'R';
constexpr uint8_t end_signal = 'E';

// The two lines for a person who starts the agent without a host.
constexpr const char* welcome_line_utf8 = "欢迎参加第十四届Zarn程序设计大赛！";
constexpr const char* welcome_line_gbk =
    "\xBB\xB6\xD3\xAD\xB2\xCE\xBC\xD3\xB5\xDA\xCA\xAE\xCB\xC4\xBD\xEC\x5A\x61\x72\x6E\xB3\xCC"
    "\xD0\xF2\xC9\xE8\xBC\xC6\xB4\xF3\xC8\xFC\xA3\xA1";
constexpr const char* use_platform_line_utf8 = "请使用Zarn平台打开此程序！";
constexpr const char* use_platform_line_gbk =
    "\xC7\xEB\xCA\xB9\xD3\xC3\x5A\x61\x72\x6E\xC6\xBD\xCC\xA8\xB4\xF2\xBF\xAA\xB4\xCB\xB3\xCC"
    "\xD0\xF2\xA3\xA1";

bool is_id_character(platform::ArgChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

int id_length(const platform::ArgChar* match_id) {
    int length = 0;
    while (match_id[length] != 0) ++length;
    return length;
}

// One write per message. A write that fails because the host has gone ends the agent.
bool send_to_host(const void* bytes, int size) {
    if (platform::write_message(host_pipe, bytes, size)) return true;
    host_gone.store(true);
    return false;
}

}  // namespace

bool is_valid_match_id(const platform::ArgChar* match_id) {
    int length = 0;
    for (; match_id[length] != 0; ++length) {
        if (length == max_match_id_length || !is_id_character(match_id[length])) return false;
    }
    return length > 0;
}

bool make_pipe_name(const platform::ArgChar* match_id,
                    platform::ArgChar (&name)[platform::pipe_name_capacity]) {
    if (!is_valid_match_id(match_id)) return false;
    constexpr char prefix[] = "\\\\.\\pipe\\TAMO";
    int at = 0;
    for (const char* c = prefix; *c != '\0'; ++c) name[at++] = static_cast<platform::ArgChar>(*c);
    for (const platform::ArgChar* c = match_id; *c != 0; ++c) name[at++] = *c;
    name[at++] = '\\';
    name[at] = 0;
    return true;
}

void make_control_block_name(const platform::ArgChar* match_id,
                             char (&name)[max_match_id_length + 1]) {
    platform::narrow_name(match_id, name, static_cast<size_t>(id_length(match_id)) + 1);
    char* dash = std::strchr(name, '-');
    if (dash != nullptr) *dash = '\0';
}

bool connect_host(const platform::ArgChar* match_id) {
    platform::ArgChar name[platform::pipe_name_capacity];
    if (match_id == nullptr || !make_pipe_name(match_id, name)) return false;
    host_pipe = platform::open_host_pipe(name);
    return host_pipe != platform::no_pipe;
}

void register_team() {
    send_to_host(greeting_bytes, sizeof greeting_bytes);
    RegistrationRecord registration{};  // the units behind each terminator go out as zeros
    fill_registration(registration);
    send_to_host(&registration, sizeof registration);
}

bool open_control_block(const platform::ArgChar* match_id, platform::ControlView& block) {
    char name[max_match_id_length + 1];
    make_control_block_name(match_id, name);
    block = platform::map_control_block(name);
    return block.bytes != nullptr;
}

void control_loop(platform::ThreadHandle decision_thread, const volatile uint8_t* control_byte) {
    bool suspended = false;
    for (;;) {
        // Read afresh on every pass: the host's process changes it.
        const uint8_t signal = *control_byte;
        if (signal == end_signal || host_gone.load()) return;
        if (signal == suspend_signal && !suspended) {
            platform::suspend_thread(decision_thread);
            suspended = true;
        } else if (signal == resume_signal && suspended) {
            platform::resume_thread(decision_thread);
            suspended = false;
        }
        platform::sleep_1ms();
    }
}

void turn_loop() {
    turn_memory = fresh_turn_memory();
    for (;;) {
        if (!send_to_host(&state_request_byte, 1)) return;
        // Continues a partial read until the record is whole: a state is never decided from
        // a mixture of two records.
        if (!platform::read_whole(host_pipe, receive_buffer, sizeof receive_buffer)) {
            host_gone.store(true);
            return;
        }
        std::memcpy(&state_copy, receive_buffer, sizeof state_copy);
        if (!is_new_tick(state_copy, turn_memory)) {
            platform::sleep_1ms();
            continue;
        }
        command = tactics_decide(state_copy, turn_memory);
        if (!send_to_host(&command_marker_byte, 1) || !send_to_host(&command, sizeof command))
            return;
        // Recorded after sending, from the command itself: the memory holds what was sent.
        record_turn(turn_memory, state_copy, command);
    }
}

int run_agent(int argc, const platform::ArgChar* const* argv, DecideFn decide) {
    const platform::ArgChar* match_id = argc == 2 ? argv[1] : nullptr;
    if (!connect_host(match_id)) {
        platform::write_error_line(welcome_line_utf8, welcome_line_gbk);
        platform::write_error_line(use_platform_line_utf8, use_platform_line_gbk);
        return 0;
    }
    register_team();
    platform::ControlView block{};
    if (!open_control_block(match_id, block)) return 0;  // no way to be steered: end as on 'E'
    tactics_decide = decide;
    const platform::ThreadHandle decision_thread = platform::start_thread(turn_loop);
    control_loop(decision_thread, block.bytes);
    // The decision thread is neither resumed nor awaited, and the pipe is left to the
    // system: returning ends the process wherever the thread stands.
    platform::unmap_control_block(block);
    platform::release_thread_handle(decision_thread);
    return 0;
}
