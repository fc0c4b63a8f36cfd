#include "tests/link/test_host.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tactics/chase.h"
#include "tactics/homing.h"

std::vector<Edition> both_editions() {
    return {{"homing", TAMO_HOMING_AGENT, homing::decide},
            {"chase", TAMO_CHASE_AGENT, chase::decide}};
}

std::string edition_name(const testing::TestParamInfo<Edition>& info) {
    return info.param.name;
}

std::string unique_match_id() {
    static int count = 0;
    return "lt" + std::to_string(platform::current_process_id()) + "x" + std::to_string(++count) +
           "-0";
}

WorldState sample_state(int32_t tick) {
    WorldState state{};
    state.tick = tick;
    const double drift = 7.0 * (tick % 50);
    for (int i = 0; i < hero_count; ++i) {
        state.heroes[i].pos = {-700.0 + 300.0 * i + drift, -400.0 + 150.0 * i};
        state.heroes[i].status = (tick + i) % 3 == 0 ? 0 : 1;
        state.heroes[i].ready = (tick + i) % 2;
        state.heroes[i].homebound = static_cast<uint8_t>((tick + i) % 4 == 0);
        state.rivals[i].pos = {500.0 - 200.0 * i, 300.0 + 100.0 * i - drift};
        state.rivals[i].homebound = static_cast<uint8_t>(i == 1);
        state.linked_points[i] = {-700.0 + 300.0 * i, -550.0 + 150.0 * i};
        state.extra_points[i] = {-200.0 + 200.0 * i, 600.0};
    }
    state.home_point = {-900.0, -900.0};
    state.rival_home_point = {900.0, 900.0};
    // A wall of obstacles between the heroes and the centre.
    state.obstacle_count = 12;
    for (int k = 0; k < state.obstacle_count; ++k)
        state.obstacles[k] = {-550.0 + 100.0 * k, -100.0};
    return state;
}

TestHost::TestHost(const char* agent_path, std::string match_id)
    : agent_path_(agent_path),
      match_id_(std::move(match_id)),
      stderr_path_(match_id_ + ".stderr") {}

TestHost::~TestHost() {
    platform::kill_child(child_);
    platform::close_host_pipe(pipe_);
    platform::close_control_block(block_);
    std::remove(stderr_path_.c_str());
}

bool TestHost::start() {
    const std::string block_name = match_id_.substr(0, match_id_.find('-'));
    if (!platform::create_host_pipe(match_id_.c_str(), pipe_)) return false;
    if (!platform::create_control_block(block_name.c_str(), block_)) return false;
    if (!platform::start_child(agent_path_.c_str(), match_id_.c_str(), stderr_path_.c_str(),
                               child_))
        return false;
    return platform::accept_agent(pipe_, start_timeout_ms);
}

std::vector<uint8_t> TestHost::read_registration() {
    std::vector<uint8_t> bytes(4 + sizeof(RegistrationRecord));
    const int got =
        platform::read_exact(pipe_, bytes.data(), static_cast<int>(bytes.size()), reply_timeout_ms);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

int TestHost::next_byte(int timeout_ms) {
    uint8_t byte = 0;
    return platform::read_exact(pipe_, &byte, 1, timeout_ms) == 1 ? byte : -1;
}

bool TestHost::send_state(const WorldState& state) {
    return send_bytes(&state, sizeof state);
}

bool TestHost::send_bytes(const void* bytes, int size) {
    return platform::write_all(pipe_, bytes, size);
}

bool TestHost::read_command(CommandRecord& command) {
    return platform::read_exact(pipe_, &command, sizeof command, reply_timeout_ms) ==
           sizeof command;
}

Traffic TestHost::serve_for(int ms) {
    Traffic traffic;
    const int64_t deadline = platform::monotonic_ms() + ms;
    for (;;) {
        // Parse whole messages only: a suspension may split one anywhere.
        while (!pending_.empty()) {
            if (pending_[0] == state_request_byte) {
                pending_.erase(pending_.begin());
                ++traffic.requests;
                send_state(sample_state(next_tick_++));
            } else if (pending_[0] == command_marker_byte &&
                       pending_.size() >= 1 + sizeof(CommandRecord)) {
                pending_.erase(pending_.begin(), pending_.begin() + 1 + sizeof(CommandRecord));
                ++traffic.commands;
            } else if (pending_[0] == command_marker_byte) {
                break;
            } else {
                ADD_FAILURE() << "unexpected byte " << int(pending_[0]);
                pending_.clear();
            }
        }
        const int64_t left = deadline - platform::monotonic_ms();
        if (left <= 0) return traffic;
        uint8_t buffer[512];
        const int got = platform::read_some(pipe_, buffer, sizeof buffer, static_cast<int>(left));
        if (got < 0) return traffic;
        traffic.bytes += got;
        pending_.insert(pending_.end(), buffer, buffer + got);
    }
}

void TestHost::signal(uint8_t control_byte) {
    block_.bytes[0] = control_byte;
}

bool TestHost::wait_exit(int* exit_code, int timeout_ms) {
    return platform::wait_child(child_, timeout_ms, exit_code);
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void expect_same_command(const CommandRecord& expected, const CommandRecord& actual) {
    const auto* a = reinterpret_cast<const uint8_t*>(&expected);
    const auto* b = reinterpret_cast<const uint8_t*>(&actual);
    EXPECT_EQ(0, std::memcmp(a, b, offsetof(CommandRecord, reserved_12))) << "orders";
    EXPECT_EQ(
        0, std::memcmp(a + offsetof(CommandRecord, targets), b + offsetof(CommandRecord, targets),
                       offsetof(CommandRecord, reserved_124) - offsetof(CommandRecord, targets)))
        << "targets and extras";
}
