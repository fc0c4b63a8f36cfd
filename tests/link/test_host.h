// A match host of our own for the link tests: it creates the pipe and the control block,
// starts the real tamo_agent binary and speaks the conversation byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/protocol.h"
#include "link/turn.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/shared_block.h"

// Generous: a first Wine start in a fresh prefix takes seconds, and the machines are shared.
constexpr int start_timeout_ms = 60000;
constexpr int reply_timeout_ms = 20000;
constexpr int exit_timeout_ms = 20000;
// An agent that stops reading cannot hold a test longer than this.
constexpr int write_timeout_ms = 5000;

struct Edition {
    const char* name;
    const char* agent_path;
    DecideFn decide;
};
std::vector<Edition> both_editions();
inline void PrintTo(const Edition& edition, std::ostream* out) {
    *out << edition.name;
}
std::string edition_name(const testing::TestParamInfo<Edition>& info);

// "<prefix><pid>x<n>-0": unique per test process and call, so runs never share a pipe or block.
std::string unique_match_id();

// A state that changes with its tick, with obstacles near the heroes' paths so that the
// waypoint search has work to do.
WorldState sample_state(int32_t tick);

// What a host receives in one stretch of serving.
struct Traffic {
    int requests = 0;
    int commands = 0;
    int bytes = 0;
};

class TestHost {
  public:
    explicit TestHost(const char* agent_path, std::string match_id = unique_match_id());
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Pipe and block, then the agent; true once the agent has connected.
    bool start();
    // Reads the greeting and the registration; returns the 244 bytes (fewer on failure).
    std::vector<uint8_t> read_registration();
    // The next byte from the agent, or -1 on timeout or a closed pipe.
    int next_byte(int timeout_ms = reply_timeout_ms);
    bool send_state(const WorldState& state);
    bool send_bytes(const void* bytes, int size);
    // Reads the 128 bytes that follow a command marker.
    bool read_command(CommandRecord& command);
    // Answers requests for `ms` milliseconds, each tick for `requests_per_tick` requests in a
    // row (1: a fresh tick every time).
    Traffic serve_for(int ms, int requests_per_tick = 1);
    void signal(uint8_t control_byte);
    bool wait_exit(int* exit_code, int timeout_ms = exit_timeout_ms);
    void close_pipe() { platform::close_pipe(pipe_); }
    platform::Pipe* pipe() { return pipe_; }

  private:
    std::string agent_path_;
    std::string match_id_;
    std::string stderr_path_;
    platform::Pipe* pipe_ = nullptr;
    platform::SharedBlock* block_ = nullptr;
    platform::Process* child_ = nullptr;
    int32_t next_tick_ = 1000;
    int tick_requests_ = 0;         // requests answered with next_tick_ so far
    std::vector<uint8_t> pending_;  // bytes received but not yet parsed by serve_for
};

// A whole number from the environment (run counts and seeds of the stress tests), or
// `fallback` when the variable is unset or empty.
int env_setting(const char* name, int fallback);

// The bytes of a file, or empty when it does not exist.
std::vector<uint8_t> file_bytes(const std::string& path);

// The fields the agent fills: everything but the reserved bytes 12-15 and 124-127.
void expect_same_command(const CommandRecord& expected, const CommandRecord& actual);
