// An agent started by hand, with no host-made control block, makes the block itself; when
// it ends, the block's name goes with it, so nothing is left in the system's shared memory.
#include <sys/stat.h>

#include "platform/clock.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/shared_block.h"
#include "tests/link/test_host.h"

namespace {

// On Linux, a POSIX shared memory object shows up as a file under /dev/shm, so a successful stat
// means the name still exists.
bool block_exists(const std::string& name) {
    struct stat info {};
    return stat(("/dev/shm/" + name).c_str(), &info) == 0;
}

class AgentBlock : public testing::TestWithParam<Edition> {};

TEST_P(AgentBlock, ABlockTheAgentMadeGoesWithIt) {
    const std::string id = unique_match_id();
    char pipe_name[pipe_name_capacity];
    char block_name[control_block_name_capacity];
    ASSERT_TRUE(make_pipe_name(id.c_str(), pipe_name));
    ASSERT_TRUE(make_control_block_name(id.c_str(), block_name));
    // The block must not exist before the agent starts, so the checks further down can only pass
    // if the agent made it.
    ASSERT_FALSE(block_exists(block_name));
    platform::Pipe* pipe = nullptr;
    ASSERT_EQ(platform::create_pipe_server(pipe_name, pipe), platform::Result::ok);
    const char* args[] = {id.c_str()};
    platform::Process* agent = nullptr;
    ASSERT_EQ(
        platform::start_process(GetParam().agent_path, args, 1, nullptr, nullptr, nullptr, agent),
        platform::Result::ok);
    ASSERT_EQ(platform::accept_pipe_client(pipe, reply_timeout_ms), platform::Result::ok);
    uint8_t registration[4 + sizeof(RegistrationRecord)];
    int count = 0;
    ASSERT_EQ(
        platform::read_exact(pipe, registration, sizeof registration, count, reply_timeout_ms),
        platform::Result::ok);
    // The agent makes the block after its registration and before its first request.
    uint8_t request = 0;
    // The agent sends its first request only after making the block, so once this byte arrives the
    // block must be there.
    ASSERT_EQ(platform::read_exact(pipe, &request, 1, count, reply_timeout_ms),
              platform::Result::ok);
    EXPECT_EQ(request, state_request_byte);
    ASSERT_TRUE(block_exists(block_name));
    platform::SharedBlock* block = nullptr;
    ASSERT_EQ(platform::open_shared_block(block_name, control_block_size, block),
              platform::Result::ok);
    // The test opened a block the agent had already made, so created_block must report false.
    EXPECT_FALSE(platform::created_block(block));
    // Writing signal_end into the block's first byte tells the agent to end.
    platform::block_bytes(block)[0] = signal_end;
    int code = -1;
    EXPECT_EQ(platform::wait_process(agent, exit_timeout_ms, code), platform::Result::ok);
    EXPECT_EQ(code, 0);
    // After a clean exit with code 0, the block's name must be gone from /dev/shm.
    EXPECT_FALSE(block_exists(block_name)) << "the agent left its block behind";
    platform::close_shared_block(block, false);
    platform::kill_process(agent);
    platform::close_pipe(pipe);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, AgentBlock, testing::ValuesIn(both_editions()),
                         edition_name);

}  // namespace
