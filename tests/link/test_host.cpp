/*
 * Implements the header's test host and the helpers shared by the link tests. start has to come
 * first: it checks both names, creates the pipe server and the control block, clears the block's
 * first byte, launches the agent with the match id as its only argument and waits for it to
 * connect. After that a test reads the registration and then trades state requests and commands,
 * either step by step or through serve_for, which keeps unparsed bytes in pending_ and the tick
 * state in next_tick_ and tick_requests_ from one call to the next. signal writes the control byte
 * the agent reads; the destructor kills the agent and releases the pipe, the block and the stderr
 * file.
 */
#include "tests/link/test_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/clock.h"
#include "tactics/chase.h"
#include "tactics/homing.h"

std::vector<Edition> both_editions() {
    return {{"homing", TAMO_HOMING_AGENT, homing::decide},
            {"chase", TAMO_CHASE_AGENT, chase::decide}};
}

std::string edition_name(const testing::TestParamInfo<Edition>& info) {
    return info.param.name;
}

int env_setting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    // Only an unset or empty variable gives the fallback; any other text goes through atoi, so
    // text that is not a number yields 0.
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

std::string unique_match_id() {
    // The counter tells apart calls in one process and the process id tells apart processes
    // running at once: process 4321 gets "lt4321x1-0", then "lt4321x2-0".
    static int count = 0;
    return "lt" + std::to_string(platform::current_process_id()) + "x" + std::to_string(++count) +
           "-0";
}

WorldState sample_state(int32_t tick) {
    WorldState state{};
    state.tick = tick;
    // Heroes drift along x and rivals along y by 7 per tick, repeating every 50 ticks: tick 1000
    // gives 0, tick 1023 gives 161.
    const double drift = 7.0 * (tick % 50);
    for (int i = 0; i < hero_count; ++i) {
        state.heroes[i].pos = {-700.0 + 300.0 * i + drift, -400.0 + 150.0 * i};
        // The flags repeat every 3, 2 and 4 ticks and are offset by the hero's index, so
        // consecutive ticks change different mixes of them.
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
    // Twelve obstacles on the line y = -100, spaced 100 apart from x = -550 to x = 550.
    for (int k = 0; k < state.obstacle_count; ++k)
        state.obstacles[k] = {-550.0 + 100.0 * k, -100.0};
    return state;
}

TestHost::TestHost(const char* agent_path, std::string match_id)
    : agent_path_(agent_path),
      match_id_(std::move(match_id)),
      stderr_path_(match_id_ + ".stderr") {}

TestHost::~TestHost() {
    platform::kill_process(child_);
    platform::close_pipe(pipe_);
    platform::close_shared_block(block_, true);
    std::remove(stderr_path_.c_str());
}

bool TestHost::start() {
    using platform::Result;
    char pipe_name[pipe_name_capacity];
    char block_name[control_block_name_capacity];
    // Both names are checked before anything is created, so an id that is refused makes start fail
    // without a pipe or a block.
    if (!make_pipe_name(match_id_.c_str(), pipe_name) ||
        !make_control_block_name(match_id_.c_str(), block_name))
        return false;
    if (platform::create_pipe_server(pipe_name, pipe_) != Result::ok) return false;
    if (platform::open_shared_block(block_name, control_block_size, block_) != Result::ok)
        return false;
    platform::block_bytes(block_)[0] = 0;  // a block of an earlier run may still hold its 'E'
    const char* args[] = {match_id_.c_str()};
    if (platform::start_process(agent_path_.c_str(), args, 1, nullptr, nullptr,
                                stderr_path_.c_str(), child_) != Result::ok)
        return false;
    // False when the agent has not connected within start_timeout_ms; the child it started is then
    // killed only by the destructor.
    return platform::accept_pipe_client(pipe_, start_timeout_ms) == Result::ok;
}

std::vector<uint8_t> TestHost::read_registration() {
    // The 4 greeting bytes and the 240-byte record: the 244 that the tests expect.
    std::vector<uint8_t> bytes(4 + sizeof(RegistrationRecord));
    int got = 0;
    platform::read_exact(pipe_, bytes.data(), static_cast<int>(bytes.size()), got,
                         reply_timeout_ms);
    // read_exact's result is not checked; a timeout or a closed pipe shows up only as the shorter
    // size.
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

int TestHost::next_byte(int timeout_ms) {
    uint8_t byte = 0;
    int got = 0;
    return platform::read_exact(pipe_, &byte, 1, got, timeout_ms) == platform::Result::ok ? byte
                                                                                          : -1;
}

bool TestHost::send_state(const WorldState& state) {
    return send_bytes(&state, sizeof state);
}

bool TestHost::send_bytes(const void* bytes, int size) {
    return platform::write_all(pipe_, bytes, size, write_timeout_ms) == platform::Result::ok;
}

bool TestHost::read_command(CommandRecord& command) {
    int got = 0;
    return platform::read_exact(pipe_, &command, sizeof command, got, reply_timeout_ms) ==
           platform::Result::ok;
}

Traffic TestHost::serve_for(int ms, int requests_per_tick) {
    Traffic traffic;
    const int64_t deadline = platform::monotonic_ms() + ms;
    for (;;) {
        // Parse whole messages only: a suspension may split one anywhere.
        while (!pending_.empty()) {
            // Each request is answered at once with the state of next_tick_, and the tick moves on
            // after requests_per_tick answers: with 2, the ticks run 1000, 1000, 1001, 1001.
            if (pending_[0] == state_request_byte) {
                pending_.erase(pending_.begin());
                ++traffic.requests;
                send_state(sample_state(next_tick_));
                if (++tick_requests_ >= requests_per_tick) {
                    ++next_tick_;
                    tick_requests_ = 0;
                }
            } else if (pending_[0] == command_marker_byte &&
                       pending_.size() >= 1 + sizeof(CommandRecord)) {
                pending_.erase(pending_.begin(), pending_.begin() + 1 + sizeof(CommandRecord));
                ++traffic.commands;
            } else if (pending_[0] == command_marker_byte) {
                break;
            } else {
                // Any other leading byte is a protocol error; clearing the buffer reports it once,
                // not again for each byte that follows.
                ADD_FAILURE() << "unexpected byte " << int(pending_[0]);
                pending_.clear();
            }
        }
        const int64_t left = deadline - platform::monotonic_ms();
        // The deadline is checked after parsing, so bytes already received are still handled when
        // time runs out.
        if (left <= 0) return traffic;
        uint8_t buffer[512];
        int got = 0;
        const platform::Result result =
            platform::read_some(pipe_, buffer, sizeof buffer, got, static_cast<int>(left));
        // Only gone and failed stop serving early; any other result appends whatever arrived and
        // loops back, and the deadline check ends the loop.
        if (result == platform::Result::gone || result == platform::Result::failed) return traffic;
        traffic.bytes += got;
        pending_.insert(pending_.end(), buffer, buffer + got);
    }
}

void TestHost::signal(uint8_t control_byte) {
    // The byte the agent reads from the control block; 'E' makes it exit, as the host-side test
    // relies on.
    platform::block_bytes(block_)[0] = control_byte;
}

bool TestHost::wait_exit(int* exit_code, int timeout_ms) {
    int code = 0;
    if (platform::wait_process(child_, timeout_ms, code) != platform::Result::ok) return false;
    // The code is written only when the wait succeeded and a destination was given.
    if (exit_code != nullptr) *exit_code = code;
    return true;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void expect_same_command(const CommandRecord& expected, const CommandRecord& actual) {
    const auto* a = reinterpret_cast<const uint8_t*>(&expected);
    const auto* b = reinterpret_cast<const uint8_t*>(&actual);
    // Two ranges are compared: from the start up to reserved_12, and from targets up to
    // reserved_124; those reserved members and anything after reserved_124 are left out.
    EXPECT_EQ(0, std::memcmp(a, b, offsetof(CommandRecord, reserved_12))) << "orders";
    EXPECT_EQ(
        0, std::memcmp(a + offsetof(CommandRecord, targets), b + offsetof(CommandRecord, targets),
                       offsetof(CommandRecord, reserved_124) - offsetof(CommandRecord, targets)))
        << "targets and extras";
}
