// Suspend and resume in a storm: the control byte flips between 'S' and 'R' every 0 to 3 ms
// while the host goes on answering every request, now and then with the tick it sent before.
// Nothing may be lost, doubled or mixed: each state gets exactly one reply, and the commands
// are byte for byte those that the edition's turn rule gives in-process for the same states.
// Then 'E' ends the agent promptly, whether the storm left it suspended or running.
// TAMO_STORM_TOGGLES sets the number of flips per edition; TAMO_STORM_SEED repeats a run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/link/test_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int default_toggles = 300;
constexpr int longest_spacing_us = 3000;
// One state in this many repeats the tick before it, so that the agent's repeat path runs.
constexpr unsigned repeat_one_in = 4;
// An end slower than this is a hang; the test host then ends the agent itself.
constexpr int hung_exit_ms = 2000;
constexpr int faults_shown = 5;

int ms_since(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

enum class Reply { none, request, command };

// One state as served, and what the agent sent next: a new request (it let the state pass) or
// a command (it answered the state).
struct Served {
    int32_t tick;
    Reply reply;
    CommandRecord command;
};

// The host's side of the storm: answers each request at once and files every reply under the
// state it follows, checking the order of the messages as they come.
struct Storm {
    TestHost& host;
    std::mt19937& random;
    std::vector<Served> served;
    std::vector<uint8_t> pending;  // received, not yet a whole message
    int32_t tick = 0;
    bool awaiting_reply = false;  // a state has gone out and nothing has come after it yet
    bool ending = false;          // 'E' written: the agent may go at any moment
    bool gone = false;
    int commands = 0;
    int faults = 0;

    void fault(const std::string& what) {
        if (++faults <= faults_shown)
            ADD_FAILURE() << what << " (state " << served.size() << ", tick " << tick << ")";
    }

    void serve_next_state() {
        if (served.empty() || random() % repeat_one_in != 0) ++tick;
        served.push_back({tick, Reply::none, {}});
        awaiting_reply = true;
        if (!host.send_state(sample_state(tick)) && !ending) fault("a state could not be sent");
    }

    void take_messages() {
        size_t at = 0;
        while (at < pending.size()) {
            if (pending[at] == state_request_byte) {
                if (awaiting_reply) served.back().reply = Reply::request;
                ++at;
                serve_next_state();
            } else if (pending[at] == command_marker_byte) {
                if (pending.size() - at < 1 + sizeof(CommandRecord)) break;
                if (!awaiting_reply) {
                    fault("a command with no state to answer");
                } else {
                    served.back().reply = Reply::command;
                    ++commands;
                    std::memcpy(&served.back().command, &pending[at + 1], sizeof(CommandRecord));
                }
                awaiting_reply = false;
                at += 1 + sizeof(CommandRecord);
            } else {
                fault("unexpected byte " + std::to_string(pending[at]));
                ++at;
            }
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // True when bytes came.
    bool receive(int timeout_ms) {
        if (gone) return false;
        uint8_t buffer[4096];
        int got = 0;
        const platform::Result result =
            platform::read_some(host.pipe(), buffer, sizeof buffer, got, timeout_ms);
        if (result == platform::Result::gone || result == platform::Result::failed) {
            gone = true;
            if (!ending) fault("the pipe failed during the storm");
        }
        if (result != platform::Result::ok) return false;
        pending.insert(pending.end(), buffer, buffer + got);
        take_messages();
        return true;
    }
};

// What the replay of the served states says about the agent's replies.
struct Verdict {
    int commands = 0;
    int distinct_ticks_answered = 0;
    int repeats_served = 0;
    int unanswered_mid_storm = 0;  // no reply, yet a later state went out
    int skipped = 0;               // a new tick let pass
    int answered_repeat = 0;       // a repeated tick answered
    int different = 0;             // a command other than the in-process one
};

Verdict replay(const std::vector<Served>& served, DecideFn decide) {
    Verdict verdict;
    TurnMemory memory = fresh_turn_memory();
    std::set<int32_t> answered_ticks;
    for (size_t i = 0; i < served.size(); ++i) {
        const Served& state = served[i];
        verdict.repeats_served += i > 0 && state.tick == served[i - 1].tick;
        if (state.reply == Reply::none) {
            // Only the last state may go unanswered: 'E' came before the agent's reply.
            verdict.unanswered_mid_storm += i + 1 != served.size();
            continue;
        }
        CommandRecord expected{};
        const bool answers = take_turn(sample_state(state.tick), memory, decide, expected);
        if (state.reply == Reply::command) {
            ++verdict.commands;
            answered_ticks.insert(state.tick);
            verdict.answered_repeat += !answers;
            verdict.different +=
                answers && std::memcmp(&expected, &state.command, sizeof expected) != 0;
        } else {
            verdict.skipped += answers;
        }
    }
    verdict.distinct_ticks_answered = static_cast<int>(answered_ticks.size());
    return verdict;
}

class AgentStorm : public testing::TestWithParam<Edition> {};

TEST_P(AgentStorm, SuspendResumeStormLosesNothingAndEndsPromptly) {
    const int toggles = env_setting("TAMO_STORM_TOGGLES", default_toggles);
    const int seed = env_setting("TAMO_STORM_SEED", static_cast<int>(std::random_device{}()));
    std::mt19937 random(static_cast<unsigned>(seed));
    TestHost host{GetParam().agent_path};
    ASSERT_TRUE(host.start()) << "the agent never connected";
    ASSERT_EQ(host.read_registration().size(), 4 + sizeof(RegistrationRecord));
    Storm storm{host, random, {}, {}};

    uint8_t control = signal_resume;
    Clock::time_point next_toggle =
        Clock::now() + std::chrono::microseconds(random() % (longest_spacing_us + 1));
    for (int toggled = 0; toggled < toggles && !storm.gone;) {
        const Clock::time_point now = Clock::now();
        if (now >= next_toggle) {
            control = control == signal_suspend ? signal_resume : signal_suspend;
            host.signal(control);
            ++toggled;
            next_toggle = now + std::chrono::microseconds(random() % (longest_spacing_us + 1));
            continue;
        }
        storm.receive(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(next_toggle - now).count()));
    }

    // Left running, the agent must still play: a lost resumption would hold it for good.
    const uint8_t left_in = random() % 2 == 0 ? signal_suspend : signal_resume;
    host.signal(left_in);
    if (left_in == signal_resume) {
        const Clock::time_point resumed = Clock::now();
        const int answered_before = storm.commands;
        while (storm.commands == answered_before && !storm.gone &&
               ms_since(resumed) < reply_timeout_ms)
            storm.receive(10);
        EXPECT_GT(storm.commands, answered_before)
            << "no command after the storm left the agent running";
    }

    storm.ending = true;
    host.signal(signal_end);
    const Clock::time_point signalled = Clock::now();
    int exit_code = -1;
    int exit_ms = -1;
    while (ms_since(signalled) < hung_exit_ms) {
        storm.receive(1);
        if (host.wait_exit(&exit_code, 0)) {
            exit_ms = ms_since(signalled);
            break;
        }
    }
    // Whatever the agent wrote before it went.
    while (storm.receive(0)) {
    }
    // The end may fall between a command's marker and its record, never inside the record.
    EXPECT_TRUE(storm.pending.empty() ||
                (storm.pending.size() == 1 && storm.pending[0] == command_marker_byte))
        << storm.pending.size() << " bytes of an unfinished message";

    const Verdict verdict = replay(storm.served, GetParam().decide);
    std::printf(
        "%s (seed %d): %d toggles, %zu states served (%d repeats), %d commands, "
        "left in %c, exit %d ms\n",
        GetParam().name, seed, toggles, storm.served.size(), verdict.repeats_served,
        verdict.commands, left_in, exit_ms);
    EXPECT_EQ(storm.faults, 0) << "messages out of order";
    EXPECT_EQ(verdict.unanswered_mid_storm, 0) << "states left without a reply";
    EXPECT_EQ(verdict.skipped, 0) << "new ticks let pass";
    EXPECT_EQ(verdict.answered_repeat, 0) << "repeated ticks answered";
    EXPECT_EQ(verdict.commands, verdict.distinct_ticks_answered) << "ticks answered twice";
    EXPECT_EQ(verdict.different, 0) << "commands unlike the in-process ones";
    EXPECT_GT(verdict.commands, 0);
    ASSERT_GE(exit_ms, 0) << "still running " << hung_exit_ms << " ms after 'E'";
    EXPECT_EQ(exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(BothEditions, AgentStorm, testing::ValuesIn(both_editions()),
                         edition_name);

}  // namespace
