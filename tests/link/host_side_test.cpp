// The host's end of the link, as the match host relies on it: one server per id, deadlines
// on every read, and an agent that goes away reported rather than fatal.
#include "tests/link/test_host.h"

namespace {

TEST(HostSide, ServesEachIdOnlyOnce) {
    const std::string id = unique_match_id();
    platform::HostPipe first{-1, -1, -1};
    platform::HostPipe second{-1, -1, -1};
    ASSERT_TRUE(platform::create_host_pipe(id.c_str(), first));
    EXPECT_FALSE(platform::create_host_pipe(id.c_str(), second));
    platform::close_host_pipe(first);
    EXPECT_TRUE(platform::create_host_pipe(id.c_str(), second)) << "the name was not released";
    platform::close_host_pipe(second);
}

TEST(HostSide, RefusesAProgramThatDoesNotExist) {
    platform::ChildProcess child{};
    EXPECT_FALSE(platform::start_child("no-such-directory/no-such-agent", "1-0", nullptr, child));
    EXPECT_FALSE(child.running);
}

TEST(HostSide, TimesOutOnASilentAgentAndReportsOneThatIsGone) {
    TestHost host(TAMO_HOMING_AGENT);
    ASSERT_TRUE(host.start());
    ASSERT_EQ(host.read_registration().size(), 244u);
    ASSERT_EQ(host.next_byte(), state_request_byte);
    // The agent now waits for a state: nothing arrives, and the read gives up.
    uint8_t byte = 0;
    EXPECT_EQ(platform::read_some(host.pipe(), &byte, 1, 300), 0);
    host.signal('E');
    int code = -1;
    ASSERT_TRUE(host.wait_exit(&code));
    EXPECT_EQ(platform::read_some(host.pipe(), &byte, 1, reply_timeout_ms), -1);
    // Writing to the gone agent fails; it does not end this process.
    const WorldState state = sample_state(1);
    bool written = true;
    for (int i = 0; i < 50 && written; ++i)
        written = platform::write_all(host.pipe(), &state, sizeof state, 2000);
    EXPECT_FALSE(written);
}

}  // namespace
