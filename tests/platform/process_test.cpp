// Child processes: a program that cannot be started is reported, not half-started.
#include "platform/process.h"

#include <gtest/gtest.h>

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

}  // namespace
