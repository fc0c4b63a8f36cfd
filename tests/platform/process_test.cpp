// Child processes: a program that cannot be started is reported, not half-started.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/platform/test_names.h"

namespace {

TEST(Process, RefusesAProgramThatDoesNotExist) {
    const char* args[] = {"1-0"};
    platform::Process* child = nullptr;
    EXPECT_EQ(platform::start_process("no-such-directory/no-such-agent", args, 1, nullptr, nullptr,
                                      nullptr, child),
              platform::Result::failed);
    EXPECT_EQ(child, nullptr);
    int code = -1;
    EXPECT_EQ(platform::wait_process(child, 0, code), platform::Result::failed);
    platform::kill_process(child);  // harmless on a process that never started
}

#ifndef _WIN32
// A child starts with its standard streams and nothing else of ours, even a file that we
// opened without close-on-exec (as C's fopen does).
TEST(Process, AChildInheritsOnlyItsStandardStreams) {
    const std::string listing = "process_fds_" + std::to_string(platform::current_process_id());
    std::FILE* ours = std::fopen((listing + ".held").c_str(), "wb");
    ASSERT_NE(ours, nullptr);
    // The shell lists its own descriptors before it opens anything for itself.
    const char* args[] = {"-c", "ls /proc/$$/fd"};
    platform::Process* child = nullptr;
    ASSERT_EQ(platform::start_process("/bin/sh", args, 2, nullptr, listing.c_str(), nullptr, child),
              platform::Result::ok);
    int code = -1;
    EXPECT_EQ(platform::wait_process(child, 10000, code), platform::Result::ok);
    platform::kill_process(child);
    std::fclose(ours);
    std::ifstream in(listing);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0\n1\n2\n");
    std::remove(listing.c_str());
    std::remove((listing + ".held").c_str());
}
#endif

}  // namespace
