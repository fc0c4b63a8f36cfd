// The real agent against our test host: registration, the same-tick rule, whole records,
// and a host that goes away.
#include <cstring>

#include "tests/link/test_host.h"

namespace {

class AgentConversation : public testing::TestWithParam<Edition> {
  protected:
    void SetUp() override { ASSERT_TRUE(host.start()) << "the agent never connected"; }

    void skip_registration() {
        ASSERT_EQ(host.read_registration().size(), 4 + sizeof(RegistrationRecord));
    }

    // The agent's answer to `state`, checked against the core's own turn on `memory`.
    void expect_turn(const WorldState& state, TurnMemory& memory) {
        ASSERT_EQ(host.next_byte(), state_request_byte) << "tick " << state.tick;
        ASSERT_TRUE(host.send_state(state));
        CommandRecord expected{};
        if (take_turn(state, memory, GetParam().decide, expected)) {
            ASSERT_EQ(host.next_byte(), command_marker_byte)
                << "tick " << state.tick << " unanswered";
            CommandRecord sent{};
            ASSERT_TRUE(host.read_command(sent));
            expect_same_command(expected, sent);
        }
    }

    void end_agent() {
        host.signal('E');
        int code = -1;
        ASSERT_TRUE(host.wait_exit(&code));
        EXPECT_EQ(code, 0);
    }

    TestHost host{GetParam().agent_path};
};

std::vector<uint8_t> utf16_with_terminator(const char16_t* text) {
    std::vector<uint8_t> bytes;
    for (const char16_t* c = text;; ++c) {
        bytes.push_back(static_cast<uint8_t>(*c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(*c >> 8));
        if (*c == 0) return bytes;
    }
}

void expect_text_at(const std::vector<uint8_t>& bytes, size_t offset, const char16_t* text) {
    const std::vector<uint8_t> expected = utf16_with_terminator(text);
    ASSERT_LE(offset + expected.size(), bytes.size());
    EXPECT_EQ(
        std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + expected.size()),
        expected)
        << "text at registration byte " << offset - 4;
}

TEST_P(AgentConversation, GreetsAndRegistersBeforeReadingAnything) {
    // The host sends nothing: an agent that waited for a reply would stall here.
    const std::vector<uint8_t> bytes = host.read_registration();
    ASSERT_EQ(bytes.size(), 244u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<uint8_t>{0x6A, 0, 0, 0}));
    expect_text_at(bytes, 4 + 0, u"myteam");
    expect_text_at(bytes, 4 + 40, u"Hero1");
    expect_text_at(bytes, 4 + 80, u"Hero2");
    expect_text_at(bytes, 4 + 120, u"Hero3");
    expect_text_at(bytes, 4 + 160, contact_address);
    EXPECT_EQ(host.next_byte(), state_request_byte);
    end_agent();
}

struct TickCase {
    const char* what;
    std::vector<int32_t> ticks;
    int commands;
};

TEST_P(AgentConversation, AnswersEachNewTickOnceWithTheCoresCommand) {
    const TickCase cases[] = {
        {"a first tick of -1 is not answered", {-1, -1, 4}, 1},
        {"repeated ticks", {5, 5, 5, 6}, 2},
        {"a smaller tick is new", {7, 3}, 2},
    };
    skip_registration();
    // One agent runs through all cases; the turn memory carries over as it does in the agent.
    TurnMemory memory = fresh_turn_memory();
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.what);
        int answered = 0;
        for (int32_t tick : c.ticks) {
            const int32_t before = memory.last_tick;
            expect_turn(sample_state(tick), memory);
            if (memory.last_tick != before) ++answered;
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(answered, c.commands);
    }
    EXPECT_EQ(host.next_byte(), state_request_byte);
    end_agent();
}

TEST_P(AgentConversation, WaitsForTheWholeStateWhenItArrivesInPieces) {
    skip_registration();
    TurnMemory memory = fresh_turn_memory();
    expect_turn(sample_state(1), memory);
    // The second state differs from the first in every piece, so a command built from a
    // mixture of the two would differ from the core's.
    WorldState second = sample_state(2);
    for (int k = 0; k < second.obstacle_count; ++k) second.obstacles[k].y = 150.0;
    second.home_point = {-950.0, -800.0};
    ASSERT_EQ(host.next_byte(), state_request_byte);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&second);
    const int cuts[] = {0, 3, 700, 1500, static_cast<int>(sizeof second)};
    for (size_t piece = 0; piece + 1 < std::size(cuts); ++piece) {
        ASSERT_TRUE(host.send_bytes(bytes + cuts[piece], cuts[piece + 1] - cuts[piece]));
        if (piece + 2 < std::size(cuts)) {
            EXPECT_EQ(host.next_byte(250), -1)
                << "the agent answered after " << cuts[piece + 1] << " bytes";
        }
    }
    CommandRecord expected{};
    ASSERT_TRUE(take_turn(second, memory, GetParam().decide, expected));
    ASSERT_EQ(host.next_byte(), command_marker_byte);
    CommandRecord sent{};
    ASSERT_TRUE(host.read_command(sent));
    expect_same_command(expected, sent);
    end_agent();
}

TEST_P(AgentConversation, SurvivesAnObstacleCountBeyondTheRecord) {
    skip_registration();
    TurnMemory memory = fresh_turn_memory();
    WorldState state = sample_state(1);
    state.obstacle_count = 100000;
    for (int k = 12; k < obstacle_capacity; ++k) state.obstacles[k] = {3000.0 + k, 3000.0};
    expect_turn(state, memory);
    expect_turn(sample_state(2), memory);  // and it plays on
    end_agent();
}

// A host that goes away: whether the agent is waiting in a read or about to write, it ends
// with exit code 0 instead of spinning, and a write on the closed pipe does not kill it.
void close_host_and_expect_exit(TestHost& h, bool agent_writes_next) {
    SCOPED_TRACE(agent_writes_next ? "closed after a state" : "closed after a request");
    ASSERT_EQ(h.read_registration().size(), 244u);
    ASSERT_EQ(h.next_byte(), state_request_byte);
    if (agent_writes_next) {
        ASSERT_TRUE(h.send_state(sample_state(1)));
    }
    h.close_pipe();
    int code = -1;
    ASSERT_TRUE(h.wait_exit(&code)) << "the agent outlived its host";
    EXPECT_EQ(code, 0);
}

TEST_P(AgentConversation, EndsWhenTheHostClosesItsEnd) {
    close_host_and_expect_exit(host, false);
    TestHost second_host(GetParam().agent_path);
    ASSERT_TRUE(second_host.start());
    close_host_and_expect_exit(second_host, true);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, AgentConversation, testing::ValuesIn(both_editions()),
                         edition_name);

}  // namespace
