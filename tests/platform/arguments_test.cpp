// A program's arguments reach its utf8_main as the UTF-8 they were given in: on Windows they
// cross start_process's quoting, the UTF-16 command line and the C runtime's split, and come
// back whole, letters beyond ASCII, quotes, backslashes and empty ones included.
#include "platform/arguments.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/platform/test_names.h"

namespace {

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Arguments, ReachTheProgramAsTheUtf8TheyWereGivenIn) {
    const std::vector<std::string> given = {
        "Bücher/tamo_agent",
        "Σκάκι 結果",
        "",
        "say \"ü\"",
        "trailing\\",
        "C:\\Σκάκι\\ \\\"x\\\"",
        "😀 beyond the basic plane",
    };
    std::vector<const char*> args;
    for (const std::string& argument : given) args.push_back(argument.c_str());
    const std::string out = unique_test_id() + ".out";
    platform::Process* probe = nullptr;
    ASSERT_EQ(
        platform::start_process(TAMO_ARGUMENT_PROBE, args.data(), static_cast<int>(args.size()),
                                nullptr, out.c_str(), nullptr, probe),
        platform::Result::ok);
    int code = -1;
    EXPECT_EQ(platform::wait_process(probe, 60000, code), platform::Result::ok);
    platform::kill_process(probe);
    EXPECT_EQ(code, 0);
    std::string expected;
    for (const std::string& argument : given) expected += argument + "\n";
    EXPECT_EQ(read_bytes(out), expected);
    std::remove(out.c_str());
}

// Bytes that are not UTF-8 cannot be put on a Windows command line, and are refused there
// rather than guessed at; on Linux they are passed on as they are.
TEST(Arguments, NotUtf8IsRefusedOnWindowsAndPassedOnLinux) {
    const std::string latin1 =
        "B\xfc"
        "cher";
    const char* args[] = {latin1.c_str()};
    const std::string out = unique_test_id() + ".out";
    platform::Process* probe = nullptr;
    const platform::Result started =
        platform::start_process(TAMO_ARGUMENT_PROBE, args, 1, nullptr, out.c_str(), nullptr, probe);
#ifdef _WIN32
    EXPECT_EQ(started, platform::Result::failed);
    EXPECT_EQ(probe, nullptr);
#else
    ASSERT_EQ(started, platform::Result::ok);
    int code = -1;
    EXPECT_EQ(platform::wait_process(probe, 60000, code), platform::Result::ok);
    EXPECT_EQ(read_bytes(out), latin1 + "\n");
#endif
    platform::kill_process(probe);
    std::remove(out.c_str());
}

}  // namespace
