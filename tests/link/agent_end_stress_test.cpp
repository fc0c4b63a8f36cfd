// 'E' ends the agent at once, whatever its decision thread is doing: many ends, each at a
// random moment while the thread asks again and again for a tick that has not changed,
// sometimes while it is suspended or just after it has been resumed.
// TAMO_END_STRESS_RUNS sets the number of ends per edition; TAMO_END_STRESS_SEED repeats a run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/link/test_host.h"

namespace {

constexpr int default_runs = 40;
// Most requests get the tick that the one before got: the thread sits in its loop of request,
// read and 1 ms pause.
constexpr int requests_per_tick = 8;
constexpr int latest_end_ms = 30;
constexpr int slow_exit_ms = 100;
// An end slower than this is a hang; the test host then ends the agent itself.
constexpr int hung_exit_ms = 2000;

enum class Moment { playing, suspended, resumed };
constexpr const char* moment_names[] = {"playing", "suspended", "just resumed"};

struct End {
    Moment moment;
    bool host_answers;  // the host goes on answering requests until the agent has gone
    int exit_ms;        // -1: still running at hung_exit_ms
    int exit_code;
};

// Serves until the chosen moment, writes 'E' and times the agent's exit.
End end_once(const Edition& edition, std::mt19937& random) {
    End end{static_cast<Moment>(random() % 3), random() % 2 == 0, -1, -1};
    const int before_end_ms = static_cast<int>(random() % (latest_end_ms + 1));
    const int held_ms = static_cast<int>(random() % 6);
    TestHost host{edition.agent_path};
    if (!host.start() || host.read_registration().size() != 4 + sizeof(RegistrationRecord) ||
        host.next_byte() != state_request_byte || !host.send_state(sample_state(1))) {
        ADD_FAILURE() << "the agent never started playing";
        return end;
    }
    host.serve_for(before_end_ms, requests_per_tick);
    if (end.moment != Moment::playing) {
        host.signal('S');
        host.serve_for(held_ms, requests_per_tick);
    }
    if (end.moment == Moment::resumed) {
        host.signal('R');
        host.serve_for(static_cast<int>(random() % 3), requests_per_tick);
    }
    host.signal('E');
    const int64_t signalled = platform::monotonic_ms();
    int64_t waited = 0;
    while (waited < hung_exit_ms) {
        if (end.host_answers) host.serve_for(1, requests_per_tick);
        const int wait_ms = end.host_answers ? 0 : hung_exit_ms;
        if (host.wait_exit(&end.exit_code, wait_ms)) {
            end.exit_ms = static_cast<int>(platform::monotonic_ms() - signalled);
            break;
        }
        waited = platform::monotonic_ms() - signalled;
    }
    return end;
}

class AgentEndStress : public testing::TestWithParam<Edition> {};

TEST_P(AgentEndStress, EndsPromptlyWhereverTheDecisionThreadStands) {
    const int runs = env_setting("TAMO_END_STRESS_RUNS", default_runs);
    const int seed = env_setting("TAMO_END_STRESS_SEED", static_cast<int>(std::random_device{}()));
    std::mt19937 random(static_cast<unsigned>(seed));
    std::vector<End> ends;
    for (int run = 0; run < runs; ++run) ends.push_back(end_once(GetParam(), random));

    int hung = 0, wrong_code = 0, slow = 0, slowest = 0;
    for (int run = 0; run < runs; ++run) {
        const End& end = ends[static_cast<size_t>(run)];
        const bool is_slow = end.exit_ms < 0 || end.exit_ms > slow_exit_ms;
        hung += end.exit_ms < 0;
        wrong_code += end.exit_ms >= 0 && end.exit_code != 0;
        slow += is_slow;
        slowest = std::max(slowest, end.exit_ms < 0 ? hung_exit_ms : end.exit_ms);
        if (is_slow || (end.exit_ms >= 0 && end.exit_code != 0))
            std::printf("  end %d (%s, host %s): %s%d ms, exit code %d\n", run,
                        moment_names[static_cast<int>(end.moment)],
                        end.host_answers ? "answering" : "quiet", end.exit_ms < 0 ? "over " : "",
                        end.exit_ms < 0 ? hung_exit_ms : end.exit_ms, end.exit_code);
    }
    std::printf("%s: %d ends (seed %d): slowest %d ms, %d slower than %d ms, %d hung\n",
                GetParam().name, runs, seed, slowest, slow, slow_exit_ms, hung);
    EXPECT_EQ(hung, 0) << "agents still running " << hung_exit_ms << " ms after 'E'";
    EXPECT_EQ(wrong_code, 0) << "agents that ended with a code other than 0";
}

INSTANTIATE_TEST_SUITE_P(BothEditions, AgentEndStress, testing::ValuesIn(both_editions()),
                         edition_name);

}  // namespace
