// The pipe, both ends in one process: one server per name, deadlines on the server's reads
// and writes, and an end that goes away reported as gone rather than fatal.
#include "platform/pipe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/protocol.h"
#include "tests/platform/test_names.h"

namespace {

using platform::Result;

constexpr int generous_ms = 20000;

std::string unique_pipe_name() {
    char name[pipe_name_capacity];
    const bool made = make_pipe_name(unique_test_id().c_str(), name);
    EXPECT_TRUE(made);
    return name;
}

// A server with its client connected.
struct Connected {
    platform::Pipe* server = nullptr;
    platform::Pipe* client = nullptr;
    ~Connected() {
        platform::close_pipe(client);
        platform::close_pipe(server);
    }
};

void connect_both(Connected& pair) {
    const std::string name = unique_pipe_name();
    ASSERT_EQ(platform::create_pipe_server(name.c_str(), pair.server), Result::ok);
    ASSERT_EQ(platform::connect_pipe(name.c_str(), pair.client), Result::ok);
    ASSERT_EQ(platform::accept_pipe_client(pair.server, generous_ms), Result::ok);
}

TEST(Pipe, ServesEachNameOnlyOnce) {
    const std::string name = unique_pipe_name();
    platform::Pipe* first = nullptr;
    platform::Pipe* second = nullptr;
    ASSERT_EQ(platform::create_pipe_server(name.c_str(), first), Result::ok);
    EXPECT_EQ(platform::create_pipe_server(name.c_str(), second), Result::failed);
    EXPECT_EQ(second, nullptr);
    platform::close_pipe(first);
    EXPECT_EQ(platform::create_pipe_server(name.c_str(), second), Result::ok)
        << "the name was not released";
    platform::close_pipe(second);
}

TEST(Pipe, FindsNoServerBehindAnUnusedName) {
    platform::Pipe* client = nullptr;
    EXPECT_EQ(platform::connect_pipe(unique_pipe_name().c_str(), client), Result::failed);
    EXPECT_EQ(client, nullptr);
    platform::Pipe* server = nullptr;
    ASSERT_EQ(platform::create_pipe_server(unique_pipe_name().c_str(), server), Result::ok);
    EXPECT_EQ(platform::accept_pipe_client(server, 100), Result::timeout);
    platform::close_pipe(server);
}

TEST(Pipe, CarriesBytesBothWays) {
    Connected pair;
    ASSERT_NO_FATAL_FAILURE(connect_both(pair));
    std::vector<uint8_t> sent(5000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7);
    const int size = static_cast<int>(sent.size());
    ASSERT_EQ(platform::write_all(pair.client, sent.data(), size), Result::ok);
    std::vector<uint8_t> got(sent.size());
    int count = 0;
    ASSERT_EQ(platform::read_exact(pair.server, got.data(), size, count, generous_ms), Result::ok);
    EXPECT_EQ(count, size);
    EXPECT_EQ(got, sent);

    ASSERT_EQ(platform::write_all(pair.server, sent.data(), size, generous_ms), Result::ok);
    std::vector<uint8_t> back;
    while (back.size() < sent.size()) {
        uint8_t buffer[1024];
        ASSERT_EQ(platform::read_some(pair.client, buffer, sizeof buffer, count), Result::ok);
        ASSERT_GT(count, 0);
        back.insert(back.end(), buffer, buffer + count);
    }
    EXPECT_EQ(back, sent);
}

TEST(Pipe, TimesOutOnASilentClientAndReportsOneThatIsGone) {
    Connected pair;
    ASSERT_NO_FATAL_FAILURE(connect_both(pair));
    uint8_t byte = 0;
    int count = -1;
    EXPECT_EQ(platform::read_some(pair.server, &byte, 1, count, 300), Result::timeout);
    EXPECT_EQ(count, 0);
    // What was sent before the client went is still delivered, then the end is reported.
    ASSERT_EQ(platform::write_all(pair.client, "x", 1), Result::ok);
    platform::close_pipe(pair.client);
    EXPECT_EQ(platform::read_some(pair.server, &byte, 1, count, generous_ms), Result::ok);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(platform::read_some(pair.server, &byte, 1, count, generous_ms), Result::gone);
    // Writing to the gone client fails; it does not end this process.
    const std::vector<uint8_t> state(sizeof(WorldState));
    Result written = Result::ok;
    for (int i = 0; i < 50 && written == Result::ok; ++i)
        written =
            platform::write_all(pair.server, state.data(), static_cast<int>(state.size()), 2000);
    EXPECT_EQ(written, Result::gone);
}

TEST(Pipe, TellsTheClientThatTheServerIsGone) {
    Connected pair;
    ASSERT_NO_FATAL_FAILURE(connect_both(pair));
    platform::close_pipe(pair.server);
    uint8_t byte = 0;
    int count = -1;
    EXPECT_EQ(platform::read_some(pair.client, &byte, 1, count), Result::gone);
    // A write on the closed pipe is reported, and raises no SIGPIPE.
    EXPECT_EQ(platform::write_all(pair.client, "r", 1), Result::gone);
}

TEST(Pipe, StopsAWriteToAnEndThatDoesNotRead) {
    Connected pair;
    ASSERT_NO_FATAL_FAILURE(connect_both(pair));
    const std::vector<uint8_t> state(sizeof(WorldState));
    Result written = Result::ok;
    for (int i = 0; i < 1000 && written == Result::ok; ++i)
        written =
            platform::write_all(pair.server, state.data(), static_cast<int>(state.size()), 200);
    EXPECT_EQ(written, Result::timeout);
}

// One wait on several server ends: it sleeps while none has anything, says which one has,
// and a wait that timed out loses and reorders no byte (Windows keeps a read pending).
TEST(Pipe, WaitsOnSeveralEndsAtOnceAndLosesNoByte) {
    Connected quiet;
    Connected talking;
    ASSERT_NO_FATAL_FAILURE(connect_both(quiet));
    ASSERT_NO_FATAL_FAILURE(connect_both(talking));
    platform::Pipe* const servers[] = {quiet.server, nullptr, talking.server};
    bool ready[3] = {true, true, true};
    EXPECT_EQ(platform::wait_readable(servers, 3, 50, ready), Result::timeout);
    EXPECT_FALSE(ready[0] || ready[1] || ready[2]);

    std::vector<uint8_t> sent(3000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 13 + 1);
    const int size = static_cast<int>(sent.size());
    ASSERT_EQ(platform::write_all(talking.client, sent.data(), size), Result::ok);
    ASSERT_EQ(platform::wait_readable(servers, 3, generous_ms, ready), Result::ok);
    EXPECT_FALSE(ready[0]);
    EXPECT_FALSE(ready[1]);
    EXPECT_TRUE(ready[2]);
    std::vector<uint8_t> got(sent.size());
    int count = 0;
    ASSERT_EQ(platform::read_exact(talking.server, got.data(), size, count, generous_ms),
              Result::ok);
    EXPECT_EQ(got, sent);

    // The quiet end was waited on without result; what it sends later arrives whole.
    ASSERT_EQ(platform::write_all(quiet.client, sent.data(), size), Result::ok);
    ASSERT_EQ(platform::read_exact(quiet.server, got.data(), size, count, generous_ms), Result::ok);
    EXPECT_EQ(got, sent);

    platform::close_pipe(talking.client);
    ASSERT_EQ(platform::wait_readable(servers, 3, generous_ms, ready), Result::ok);
    EXPECT_TRUE(ready[2]);
    EXPECT_EQ(platform::read_some(talking.server, got.data(), size, count, 0), Result::gone);
}

}  // namespace

namespace {

// The host's writes never wait: write_some takes what fits until a reader that does not read
// leaves it nothing, keeps the order, and reports a reader that went away.
TEST(Pipe, WriteSomeTakesWhatFitsWithoutWaiting) {
    Connected pair;
    ASSERT_NO_FATAL_FAILURE(connect_both(pair));
    std::vector<uint8_t> sent;
    uint8_t chunk[4096];
    int taken = 1;
    for (int round = 0; taken > 0 && round < 100000; ++round) {
        for (size_t i = 0; i < sizeof chunk; ++i)
            chunk[i] = static_cast<uint8_t>((sent.size() + i) * 13);
        ASSERT_EQ(platform::write_some(pair.server, chunk, sizeof chunk, taken), Result::ok);
        sent.insert(sent.end(), chunk, chunk + taken);
    }
    EXPECT_EQ(taken, 0) << "the pipe never filled";
    std::vector<uint8_t> received(sent.size());
    int count = 0;
    ASSERT_EQ(platform::read_exact(pair.client, received.data(), static_cast<int>(received.size()),
                                   count, platform::no_deadline),
              Result::ok);
    EXPECT_TRUE(received == sent);
    platform::close_pipe(pair.client);
    Result result = Result::ok;
    for (int round = 0; result == Result::ok && round < 1000; ++round)
        result = platform::write_some(pair.server, chunk, sizeof chunk, taken);
    EXPECT_EQ(result, Result::gone);
}

}  // namespace
