// The control byte: suspend, resume and end, each acting once per signal. Timing is
// generous throughout; the tests look at what arrives and in which order, not how fast.
#include "tests/link/test_host.h"

namespace {

// Long enough for a signal to take effect (one poll) and for bytes already on their way to
// arrive, on a busy machine.
constexpr int settle_ms = 1000;
constexpr int quiet_window_ms = 800;
constexpr int playing_window_ms = 1500;

class AgentControl : public testing::TestWithParam<Edition> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.start()) << "the agent never connected";
        ASSERT_EQ(host.read_registration().size(), 4 + sizeof(RegistrationRecord));
    }

    void expect_playing(const char* when) {
        const Traffic traffic = host.serve_for(playing_window_ms);
        EXPECT_GE(traffic.commands, 2) << when;
    }

    // Suspended: nothing at all arrives once what was under way has drained.
    void expect_suspended(const char* when) {
        host.serve_for(settle_ms);
        EXPECT_EQ(host.serve_for(quiet_window_ms).bytes, 0) << when;
    }

    void expect_end() {
        host.signal('E');
        int code = -1;
        ASSERT_TRUE(host.wait_exit(&code)) << "the agent ignored 'E'";
        EXPECT_EQ(code, 0);
    }

    TestHost host{GetParam().agent_path};
};

TEST_P(AgentControl, SuspendsOnceAndResumesOnce) {
    expect_playing("control byte 0");
    host.signal('S');
    expect_suspended("after S");
    // A second S while suspended must not count: one R below has to be enough.
    host.signal(0);
    host.serve_for(100);
    host.signal('S');
    expect_suspended("after the second S");
    host.signal('R');
    expect_playing("after R");
    expect_end();
}

TEST_P(AgentControl, ResumeWithoutSuspendChangesNothing) {
    host.signal('R');
    expect_playing("after R alone");
    // Had the stray R been counted, this S would not hold the agent.
    host.signal('S');
    expect_suspended("after S");
    host.signal('R');
    expect_playing("after R");
    expect_end();
}

TEST_P(AgentControl, ABlockedReadContinuesAfterTheResumption) {
    ASSERT_EQ(host.next_byte(), state_request_byte);
    // The agent now waits in its read; suspend it there and answer while it is held.
    host.signal('S');
    host.serve_for(settle_ms);
    ASSERT_TRUE(host.send_state(sample_state(1)));
    EXPECT_EQ(host.serve_for(quiet_window_ms).bytes, 0) << "answered while suspended";
    host.signal('R');
    EXPECT_EQ(host.next_byte(), command_marker_byte);
    CommandRecord sent{};
    EXPECT_TRUE(host.read_command(sent));
    expect_end();
}

TEST_P(AgentControl, EndsWhileSuspendedWithoutResuming) {
    host.serve_for(300);
    host.signal('S');
    expect_suspended("after S");
    host.signal('E');
    int code = -1;
    ASSERT_TRUE(host.wait_exit(&code)) << "the agent ignored 'E' while suspended";
    EXPECT_EQ(code, 0);
    // Not resumed on the way out: nothing more came through the pipe.
    uint8_t byte = 0;
    int count = 0;
    EXPECT_NE(platform::read_some(host.pipe(), &byte, 1, count, 1000), platform::Result::ok);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, AgentControl, testing::ValuesIn(both_editions()),
                         edition_name);

}  // namespace
