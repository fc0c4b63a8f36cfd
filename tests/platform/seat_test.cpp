// A seat's agent, started together with its pipe: only the agent (or a process of its own)
// is accepted on that pipe, anyone else is turned away unread without keeping the agent
// out, and the agent's limits hold.
#include "platform/seat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#endif

#include "link/protocol.h"
#include "platform/clock.h"
#include "platform/shared_block.h"
#include "tests/platform/test_names.h"

namespace {

using platform::Result;

constexpr int generous_ms = 20000;

#ifdef _WIN32
bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// Everything a seat holds, ended and closed whatever a test left behind.
struct SeatFixture {
    std::string pipe_name;
    std::string block_name;
    platform::SharedBlock* block = nullptr;
    platform::Process* agent = nullptr;
    platform::Pipe* server = nullptr;
    platform::AgentCell* cell = nullptr;

    SeatFixture() {
        const std::string id = unique_test_id() + "-0";
        char pipe[pipe_name_capacity];
        char block_text[control_block_name_capacity];
        EXPECT_TRUE(make_pipe_name(id.c_str(), pipe));
        EXPECT_TRUE(make_control_block_name(id.c_str(), block_text));
        pipe_name = pipe;
        block_name = block_text;
        EXPECT_EQ(platform::open_shared_block(block_name.c_str(), 64, block), Result::ok);
    }
    ~SeatFixture() {
        platform::kill_process(agent);
        platform::close_pipe(server);
        platform::close_cell(cell);
        if (block != nullptr) platform::close_shared_block(block, true);
    }

    // Starts the probe as the seat's agent; its words come as its one argument. `kept`: in the
    // fixture's sandbox kept for the next game (Linux).
    Result start(const std::string& words, platform::AgentLimits limits = {},
                 platform::Isolation isolation = platform::Isolation::none, bool kept = false) {
        return start_program(TAMO_PROCESS_PROBE, words, limits, isolation, kept ? &cell : nullptr);
    }
    // Starts `program` as the seat's agent, in the kept sandbox `kept` when not null.
    Result start_program(const char* program, const std::string& words,
                         platform::AgentLimits limits, platform::Isolation isolation,
                         platform::AgentCell** kept) {
        const platform::AgentCage cage{isolation,
                                       pipe_name.c_str(),
                                       block_name.c_str(),
                                       limits,
                                       kept,
                                       kept != nullptr ? TAMO_WARDEN : nullptr};
        return platform::start_agent(program, words.c_str(), cage, agent, server);
    }
};

// The first line the process writes on its captured standard error ("" when it ends or
// stays silent for the generous wait first).
std::string first_error_line(platform::Process* process) {
    std::string text;
    const int64_t deadline = platform::monotonic_ms() + generous_ms;
    while (platform::remaining_ms(deadline) > 0) {
        char bytes[256];
        int count = 0;
        if (platform::read_process_errors(process, bytes, sizeof bytes, count) != Result::ok) break;
        text.append(bytes, static_cast<size_t>(count));
        const size_t end = text.find('\n');
        // Windows writes the line's end in text mode, as "\r\n".
        if (end != std::string::npos)
            return text.substr(0, end > 0 && text[end - 1] == '\r' ? end - 1 : end);
        if (count == 0) platform::sleep_ms(5);
    }
    return "";
}

// The process id in a probe's "connected ID" line, or 0.
int connected_id(const std::string& line) {
    return line.rfind("connected ", 0) == 0 ? std::atoi(line.c_str() + 10) : 0;
}

// A client started apart from the seat's agent, in no job or group of its.
platform::Process* start_stranger(const std::string& pipe_name, const char* text) {
    const char* args[] = {"connect", pipe_name.c_str(), text};
    platform::Process* stranger = nullptr;
    EXPECT_EQ(platform::start_process(TAMO_PROCESS_PROBE, args, 3, nullptr, nullptr, nullptr,
                                      stranger, true),
              Result::ok);
    return stranger;
}

TEST(Seat, AcceptsItsAgentAndCarriesBytesBothWays) {
    SeatFixture seat;
    ASSERT_EQ(seat.start("connect " + seat.pipe_name + " hello"), Result::ok);
    EXPECT_FALSE(platform::is_sandboxed(seat.agent));
    int intruder = -1;
    ASSERT_EQ(platform::accept_agent(seat.server, seat.agent, generous_ms, intruder), Result::ok);
    char greeting[5];
    int count = 0;
    ASSERT_EQ(platform::read_exact(seat.server, greeting, 5, count, generous_ms), Result::ok);
    EXPECT_EQ(std::string(greeting, 5), "hello");
    const std::string sent = "state of the world";
    ASSERT_EQ(
        platform::write_all(seat.server, sent.data(), static_cast<int>(sent.size()), generous_ms),
        Result::ok);
    std::string echoed(sent.size(), '\0');
    ASSERT_EQ(platform::read_exact(seat.server, echoed.data(), static_cast<int>(echoed.size()),
                                   count, generous_ms),
              Result::ok);
    EXPECT_EQ(echoed, sent);

    // Once the agent is in, nobody else gets a connection.
    platform::Process* late = start_stranger(seat.pipe_name, "late");
    int code = -1;
    EXPECT_EQ(platform::wait_process(late, generous_ms, code), Result::ok);
    EXPECT_EQ(code, 3) << "a second client connected";
    platform::kill_process(late);
}

// Processes that are not the agent's connect first: each is turned away, named, and none of
// its bytes is read; the agent still gets in, whether it comes after the refusal or while a
// stranger still holds its connection, and even when strangers had taken every instance.
struct StrangerCase {
    const char* what;
    int strangers;
    bool agent_after_refusal;
};

const StrangerCase stranger_cases[] = {
    {"agent after the refusal", 1, true},
    {"agent while the stranger holds on", 1, false},
    {"agent after two strangers were refused at once", 2, true},
};

TEST(Seat, TurnsStrangersAwayAndStillAcceptsItsAgent) {
    for (const StrangerCase& run : stranger_cases) {
        SCOPED_TRACE(run.what);
        SeatFixture seat;
        const std::string go_file = "seat_go_" + unique_test_id();
        std::remove(go_file.c_str());
        ASSERT_EQ(seat.start("connect-when " + go_file + " " + seat.pipe_name + " agent"),
                  Result::ok);
        platform::Process* strangers[2] = {};
        int stranger_ids[2] = {};
        for (int i = 0; i < run.strangers; ++i) {
            strangers[i] = start_stranger(seat.pipe_name, "stranger");
            stranger_ids[i] = connected_id(first_error_line(strangers[i]));
            EXPECT_GT(stranger_ids[i], 0) << "stranger " << i << " could not connect";
        }
        const auto is_stranger = [&](int id) {
            return id > 0 && (id == stranger_ids[0] || id == stranger_ids[1]);
        };

        int intruder = -1;
        if (run.agent_after_refusal) {
            EXPECT_EQ(platform::accept_agent(seat.server, seat.agent, generous_ms, intruder),
                      Result::refused);
            EXPECT_TRUE(is_stranger(intruder)) << intruder;
        }
        std::FILE* go = std::fopen(go_file.c_str(), "wb");
        ASSERT_NE(go, nullptr);
        std::fclose(go);
        EXPECT_GT(connected_id(first_error_line(seat.agent)), 0)
            << "the agent found no free instance";

        Result accepted = Result::refused;
        for (int call = 0; call <= run.strangers && accepted == Result::refused; ++call) {
            intruder = -1;
            accepted = platform::accept_agent(seat.server, seat.agent, generous_ms, intruder);
            if (accepted == Result::refused) {
                EXPECT_TRUE(is_stranger(intruder)) << intruder;
            }
        }
        EXPECT_EQ(accepted, Result::ok);
        char first[5];
        int count = 0;
        EXPECT_EQ(platform::read_exact(seat.server, first, 5, count, generous_ms), Result::ok);
        EXPECT_EQ(std::string(first, static_cast<size_t>(count)), "agent")
            << "a stranger's bytes were read";

        // Cut off, a stranger's read ends and so does it.
        for (int i = 0; i < run.strangers; ++i) {
            int code = -1;
            EXPECT_EQ(platform::wait_process(strangers[i], generous_ms, code), Result::ok);
            EXPECT_EQ(code, 0);
            platform::kill_process(strangers[i]);
        }
        std::remove(go_file.c_str());
    }
}

#ifndef _WIN32
// A process of another user ("nobody") that connects to `pipe_name` and waits until it is cut
// off; its process id. Needs root.
pid_t connect_as_other_user(const std::string& pipe_name) {
    const pid_t child = fork();
    if (child != 0) return child;
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, pipe_name.data(), pipe_name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + pipe_name.size());
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(3);
    (void)!write(fd, "other", 5);
    char unused = 0;
    (void)!read(fd, &unused, 1);
    _exit(0);
}
#endif

// An attached seat, whose agent a person starts, has no process of ours to check a client
// against: the first client of our own user is its agent, whatever process it is, and then
// nobody else gets in. A process of another user is turned away unread (Linux, as root).
TEST(Seat, AnAttachedSeatAcceptsTheFirstClientOfOurUser) {
    SeatFixture seat;
    ASSERT_EQ(platform::make_attached_pipe(seat.pipe_name.c_str(), seat.server), Result::ok);
    int intruder = -1;
#ifndef _WIN32
    if (geteuid() == 0) {
        const pid_t other = connect_as_other_user(seat.pipe_name);
        EXPECT_EQ(platform::accept_own_user(seat.server, generous_ms, intruder), Result::refused);
        EXPECT_EQ(intruder, other);
        waitpid(other, nullptr, 0);
    }
#endif
    platform::Process* by_hand = start_stranger(seat.pipe_name, "by hand");
    ASSERT_EQ(platform::accept_own_user(seat.server, generous_ms, intruder), Result::ok);
    EXPECT_GT(connected_id(first_error_line(by_hand)), 0);
    char first[7];
    int count = 0;
    ASSERT_EQ(platform::read_exact(seat.server, first, 7, count, generous_ms), Result::ok);
    EXPECT_EQ(std::string(first, 7), "by hand") << "another client's bytes were read";

    platform::Process* late = start_stranger(seat.pipe_name, "late");
    int code = -1;
    EXPECT_EQ(platform::wait_process(late, generous_ms, code), Result::ok);
    EXPECT_EQ(code, 3) << "a second client connected";
    platform::kill_process(late);
    platform::close_pipe(seat.server);
    EXPECT_EQ(platform::wait_process(by_hand, generous_ms, code), Result::ok);
    platform::kill_process(by_hand);
}

// Limits the agent is started with; each has a case without it (or within it) to show that
// the probe itself works.
struct LimitCase {
    const char* name;
    platform::AgentLimits limits;
    const char* words;
    const char* told;            // the probe's line
    const char* told_unlimited;  // its line where the limit does not hold
    const char* wine_fails_to;   // what Wine does not do, when it does not
};

void PrintTo(const LimitCase& limit, std::ostream* out) {
    *out << limit.name;
}

constexpr int64_t mib = 1024 * 1024;

const LimitCase limit_cases[] = {
    {"ProcessesUnlimited", {0, 0, 0, 0}, "spawn 3", "started 3", nullptr, nullptr},
    {"TwoProcessesAtOnce",
     {2, 0, 0, 0},
     "spawn 3",
     "started 1",
     "started 3",
     "limit the processes in a job (JOB_OBJECT_LIMIT_ACTIVE_PROCESS)"},
    {"AllocationWithinTheMemory",
     {0, 256 * mib, 0, 0},
     "allocate 33554432",
     "allocated",
     nullptr,
     nullptr},
    {"AllocationBeyondTheMemory",
     {0, 256 * mib, 0, 0},
     "allocate 536870912",
     "not allocated",
     "allocated",
     "limit a job's memory (JOB_OBJECT_LIMIT_JOB_MEMORY)"},
};

// On Linux an agent's sandbox of its own, or one kept from game to game.
enum class Sandbox { own, kept };

class SeatLimits : public testing::TestWithParam<std::tuple<LimitCase, Sandbox>> {};

// On Linux an agent's limits are its sandbox's.
TEST_P(SeatLimits, HoldTheAgent) {
    const LimitCase& limit = std::get<0>(GetParam());
    const bool kept = std::get<1>(GetParam()) == Sandbox::kept;
    SeatFixture seat;
#ifdef _WIN32
    const platform::Isolation isolation = platform::Isolation::none;
    if (kept) GTEST_SKIP() << "no sandbox on Windows, so none kept";
#else
    char why[256];
    if (platform::probe_sandbox(why, sizeof why) != Result::ok) GTEST_SKIP() << why;
#if defined(__SANITIZE_ADDRESS__)
    if (limit.limits.memory_bytes > 0)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: a limit on it "
                        "stops the sanitized probe";
#endif
    const platform::Isolation isolation = platform::Isolation::sandbox;
#endif
    ASSERT_EQ(seat.start(limit.words, limit.limits, isolation, kept), Result::ok);
    const std::string told = first_error_line(seat.agent);
#ifdef _WIN32
    if (limit.wine_fails_to != nullptr && told == limit.told_unlimited && under_wine())
        GTEST_SKIP() << "Wine does not " << limit.wine_fails_to << ": the probe told \"" << told
                     << "\" where Windows tells \"" << limit.told << "\"";
#endif
    EXPECT_EQ(told, limit.told);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeatLimits,
                         testing::Combine(testing::ValuesIn(limit_cases),
                                          testing::Values(Sandbox::own, Sandbox::kept)),
                         [](const testing::TestParamInfo<std::tuple<LimitCase, Sandbox>>& limit) {
                             return std::string(std::get<0>(limit.param).name) +
                                    (std::get<1>(limit.param) == Sandbox::kept ? "_Kept" : "");
                         });

#ifndef _WIN32
// What one game's agent leaves in a kept sandbox, whether the host ends it or it ends by
// itself, is gone before the next game's agent starts there; and it is the same sandbox.
TEST(KeptSandbox, HoldsNothingOfOneGameForTheNext) {
    char why[256];
    if (platform::probe_sandbox(why, sizeof why) != Result::ok) GTEST_SKIP() << why;
    for (const char* leaver : {"leave", "leave-and-end"}) {
        SCOPED_TRACE(leaver);
        platform::AgentCell* cell = nullptr;
        std::string left;
        {
            SeatFixture game;
            ASSERT_EQ(game.start_program(TAMO_CELL_PROBE, leaver, {}, platform::Isolation::sandbox,
                                         &cell),
                      Result::ok);
            left = first_error_line(game.agent);
        }  // the game ends, as the host ends it
        ASSERT_EQ(left.rfind("left ", 0), 0u) << left;
        {
            SeatFixture next;
            ASSERT_EQ(next.start_program(TAMO_CELL_PROBE, "look " + next.block_name, {},
                                         platform::Isolation::sandbox, &cell),
                      Result::ok);
            EXPECT_EQ(first_error_line(next.agent), "clean " + left.substr(5));
        }
        platform::close_cell(cell);
    }
}
#endif

#ifdef _WIN32
// There is no sandbox on Windows: asked for one, nothing starts and the name stays free.
TEST(Seat, StartsNoAgentWhereNoSandboxCanBeMade) {
    char why[128] = "";
    EXPECT_EQ(platform::probe_sandbox(why, sizeof why), Result::failed);
    EXPECT_NE(why[0], '\0');
    SeatFixture seat;
    const platform::AgentCage cage{platform::Isolation::sandbox,
                                   seat.pipe_name.c_str(),
                                   seat.block_name.c_str(),
                                   {},
                                   nullptr,
                                   nullptr};
    EXPECT_EQ(platform::start_agent(TAMO_PROCESS_PROBE, "stay", cage, seat.agent, seat.server),
              Result::failed);
    EXPECT_EQ(seat.agent, nullptr);
    EXPECT_EQ(seat.server, nullptr);
    platform::Pipe* pipe = nullptr;
    EXPECT_EQ(platform::create_pipe_server(seat.pipe_name.c_str(), pipe), Result::ok);
    platform::close_pipe(pipe);
}
#endif

}  // namespace
