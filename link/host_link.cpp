#include "link/host_link.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/shared_block.h"

namespace {

// The one agent of this process.
Agent the_agent{};

// The two lines for a person who starts the agent without a host.
constexpr const char* welcome_line_utf8 = "欢迎参加第十四届Zarn程序设计大赛！";
constexpr const char* welcome_line_gbk =
    "\xBB\xB6\xD3\xAD\xB2\xCE\xBC\xD3\xB5\xDA\xCA\xAE\xCB\xC4\xBD\xEC\x5A\x61\x72\x6E\xB3\xCC"
    "\xD0\xF2\xC9\xE8\xBC\xC6\xB4\xF3\xC8\xFC\xA3\xA1";
constexpr const char* use_platform_line_utf8 = "请使用Zarn平台打开此程序！";
constexpr const char* use_platform_line_gbk =
    "\xC7\xEB\xCA\xB9\xD3\xC3\x5A\x61\x72\x6E\xC6\xBD\xCC\xA8\xB4\xF2\xBF\xAA\xB4\xCB\xB3\xCC"
    "\xD0\xF2\xA3\xA1";

// One write per message. A write that fails because the host has gone ends the agent; any
// other failure goes unnoticed.
bool send_to_host(Agent& agent, const void* bytes, int size) {
    if (platform::write_all(agent.host_pipe, bytes, size) != platform::Result::gone) return true;
    agent.host_gone.store(true);
    return false;
}

// Reads until `size` bytes have come, so that a state is never decided from a mixture of two
// records. False only when the host has gone. A read interrupted by a suspension is made again
// at once; one that failed otherwise is made again after 1 ms, since the host may recover but
// a lasting failure must not keep a core busy for the rest of the match.
bool receive_whole(Agent& agent, void* buffer, int size) {
    auto* next = static_cast<uint8_t*>(buffer);
    int left = size;
    while (left > 0) {
        int count = 0;
        const platform::Result result = platform::read_some(agent.host_pipe, next, left, count);
        if (result == platform::Result::gone) return false;
        if (result == platform::Result::failed) platform::sleep_ms(1);
        next += count;
        left -= count;
    }
    return true;
}

// argv[1] as the match id, when it is the only argument and a valid id (ASCII, so UTF-8 and
// the UTF-16 the Windows command line came in agree on it character for character).
bool take_match_id(int argc, const char* const* argv, char (&match_id)[max_match_id_length + 1]) {
    if (argc != 2 || !is_valid_match_id(argv[1])) return false;
    std::memcpy(match_id, argv[1], std::strlen(argv[1]) + 1);
    return true;
}

}  // namespace

bool connect_host(Agent& agent, const char* match_id) {
    char name[pipe_name_capacity];
    return make_pipe_name(match_id, name) &&
           platform::connect_pipe(name, agent.host_pipe) == platform::Result::ok;
}

void register_team(Agent& agent) {
    send_to_host(agent, greeting_bytes, sizeof greeting_bytes);
    RegistrationRecord registration{};  // the units behind each terminator go out as zeros
    fill_registration(registration);
    send_to_host(agent, &registration, sizeof registration);
}

void control_loop(Agent& agent, platform::Thread* decision_thread,
                  const volatile uint8_t* control_byte) {
    bool suspended = false;
    for (;;) {
        // Read afresh on every pass: the host's process changes it.
        const uint8_t signal = *control_byte;
        if (signal == signal_end || agent.host_gone.load()) {
            // Held still for the end: a thread ended in the middle of a system call may leave
            // a lock of the system's own held that the ending process needs (seen under Wine).
            if (!suspended) platform::suspend_thread(decision_thread);
            return;
        }
        if (signal == signal_suspend && !suspended) {
            platform::suspend_thread(decision_thread);
            suspended = true;
        } else if (signal == signal_resume && suspended) {
            platform::resume_thread(decision_thread);
            suspended = false;
        }
        platform::sleep_ms(1);
    }
}

void turn_loop(void* context) {
    Agent& agent = *static_cast<Agent*>(context);
    agent.memory = fresh_turn_memory();
    for (;;) {
        if (!send_to_host(agent, &state_request_byte, 1)) return;
        if (!receive_whole(agent, agent.receive_buffer, sizeof agent.receive_buffer)) {
            agent.host_gone.store(true);
            return;
        }
        std::memcpy(&agent.state_copy, agent.receive_buffer, sizeof agent.state_copy);
        if (!is_new_tick(agent.state_copy, agent.memory)) {
            platform::sleep_ms(1);
            continue;
        }
        agent.command = agent.decide(agent.state_copy, agent.memory);
        if (!send_to_host(agent, &command_marker_byte, 1) ||
            !send_to_host(agent, &agent.command, sizeof agent.command))
            return;
        // Recorded after sending, from the command itself: the memory holds what was sent.
        record_turn(agent.memory, agent.state_copy, agent.command);
    }
}

int run_agent(int argc, const char* const* argv, DecideFn decide) {
    Agent& agent = the_agent;
    char match_id[max_match_id_length + 1];
    if (!take_match_id(argc, argv, match_id) || !connect_host(agent, match_id)) {
        platform::write_error_line(welcome_line_utf8, welcome_line_gbk);
        platform::write_error_line(use_platform_line_utf8, use_platform_line_gbk);
        return 0;
    }
    register_team(agent);
    char block_name[control_block_name_capacity];
    platform::SharedBlock* block = nullptr;
    // No way to be steered: end as on 'E'.
    if (!make_control_block_name(match_id, block_name) ||
        platform::open_shared_block(block_name, control_block_size, block) != platform::Result::ok)
        return 0;
    agent.decide = decide;
    platform::Thread* decision_thread = nullptr;
    // No thread to decide with: end as on 'E'.
    if (platform::start_thread(turn_loop, &agent, decision_thread) == platform::Result::ok)
        control_loop(agent, decision_thread, platform::block_bytes(block));
    // A block that this agent made itself (no host made one) goes with it.
    if (platform::created_block(block)) platform::remove_block_name(block);
    // The decision thread is neither resumed nor awaited, and the pipe is left to the system.
    // Not a return: the ordinary exit's cleanup may wait for a lock that the thread, held
    // wherever it stood, never releases.
    platform::end_process_now(0);
}
