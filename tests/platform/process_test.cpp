// Child processes: a program that cannot be started is reported, not half-started; a child
// keeps only its standard streams of ours, its errors reach us through a pipe as it writes
// them, and nothing it started outlives it.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/prctl.h>
#endif

#include "platform/clock.h"
#include "tests/platform/test_names.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls until the process `id` has ended (a zombie counts as ended), for up to wait_ms.
bool ends_within(int id, int wait_ms) {
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return true;
    const bool ended = WaitForSingleObject(process, static_cast<DWORD>(wait_ms)) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
#else
    const int64_t deadline = platform::monotonic_ms() + wait_ms;
    for (;;) {
        const std::string stat = read_text("/proc/" + std::to_string(id) + "/stat");
        const size_t name_end = stat.rfind(')');
        if (name_end == std::string::npos || stat.size() < name_end + 3) return true;
        const char state = stat[name_end + 2];
        if (state == 'Z' || state == 'X') return true;
        if (platform::remaining_ms(deadline) == 0) return false;
        platform::sleep_ms(5);
    }
#endif
}

// Runs the probe in `mode`, which leaves a child and writes its id into a file; that id.
int start_leaving_child(const char* mode, platform::Process*& probe) {
    const std::string file = "process_left_" + std::to_string(platform::current_process_id());
    std::remove(file.c_str());
    const char* args[] = {mode, file.c_str()};
    EXPECT_EQ(
        platform::start_process(TAMO_PROCESS_PROBE, args, 2, nullptr, nullptr, nullptr, probe),
        platform::Result::ok);
    int id = 0;
    const int64_t deadline = platform::monotonic_ms() + 20000;
    while (id <= 0 && platform::remaining_ms(deadline) > 0) {
        id = std::atoi(read_text(file).c_str());
        if (id <= 0) platform::sleep_ms(5);
    }
    std::remove(file.c_str());
    EXPECT_GT(id, 0) << mode;
    return id;
}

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

// A child's standard error reaches us through a pipe while it writes: far more than a pipe
// holds, so the child would wait for ever if nothing came out before it ended.
TEST(Process, ErrorsComeThroughAPipeWhileTheChildWrites) {
    const int size = 1000000;
    const std::string size_text = std::to_string(size);
    const char* args[] = {"flood", size_text.c_str()};
    platform::Process* child = nullptr;
    ASSERT_EQ(platform::start_process(TAMO_PROCESS_PROBE, args, 2, nullptr, nullptr, nullptr, child,
                                      true),
              platform::Result::ok);
    std::string errors;
    char bytes[5000];
    const int64_t deadline = platform::monotonic_ms() + 60000;
    platform::Result read = platform::Result::ok;
    while (platform::remaining_ms(deadline) > 0) {
        int count = -1;
        read = platform::read_process_errors(child, bytes, sizeof bytes, count);
        if (read != platform::Result::ok) break;
        ASSERT_GE(count, 0);
        errors.append(bytes, static_cast<size_t>(count));
        if (count == 0) platform::sleep_ms(1);
    }
    EXPECT_EQ(read, platform::Result::gone);
    int code = -1;
    EXPECT_EQ(platform::wait_process(child, 10000, code), platform::Result::ok);
    EXPECT_EQ(code, 0);
    int count = -1;
    EXPECT_EQ(platform::read_process_errors(child, bytes, sizeof bytes, count),
              platform::Result::gone);
    platform::kill_process(child);
    ASSERT_EQ(errors.size(), static_cast<size_t>(size));
    for (size_t i = 0; i < errors.size(); ++i)
        ASSERT_EQ(errors[i], static_cast<char>('a' + i % 4096 % 26)) << "byte " << i;
}

// Errors that are not captured cannot be read.
TEST(Process, ErrorsNotCapturedCannotBeRead) {
    const char* args[] = {"flood", "10"};
    platform::Process* child = nullptr;
    ASSERT_EQ(
        platform::start_process(TAMO_PROCESS_PROBE, args, 2, nullptr, nullptr, nullptr, child),
        platform::Result::ok);
    char bytes[16];
    int count = -1;
    EXPECT_EQ(platform::read_process_errors(child, bytes, sizeof bytes, count),
              platform::Result::failed);
    EXPECT_EQ(count, 0);
    platform::kill_process(child);
}

// Whatever a child started ends with it: when the child ends by itself, or is ended.
TEST(Process, WhatAChildStartedEndsWithIt) {
    for (const bool ends_by_itself : {true, false}) {
        platform::Process* probe = nullptr;
        const int left =
            start_leaving_child(ends_by_itself ? "leave-child" : "leave-child-and-stay", probe);
        int code = -1;
        if (ends_by_itself) {
            EXPECT_EQ(platform::wait_process(probe, 20000, code), platform::Result::ok);
            EXPECT_EQ(code, 0);
        } else {
            EXPECT_EQ(platform::wait_process(probe, 0, code), platform::Result::timeout);
            EXPECT_EQ(platform::stop_process(probe), platform::Result::ok);
            EXPECT_EQ(platform::wait_process(probe, 0, code), platform::Result::ok);
        }
        EXPECT_TRUE(ends_within(left, 5000)) << "ends by itself: " << ends_by_itself;
        platform::kill_process(probe);
        EXPECT_EQ(probe, nullptr);
    }
}

#ifdef _WIN32
// A child starts with its three standard handles and no other of ours, even one that is
// inheritable.
TEST(Process, AChildInheritsOnlyItsStandardHandles) {
    const std::string name = "process_held_" + std::to_string(platform::current_process_id());
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE held = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string value = std::to_string(reinterpret_cast<uintptr_t>(held));
    const char* args[] = {"holds", name.c_str(), value.c_str()};
    platform::Process* child = nullptr;
    ASSERT_EQ(
        platform::start_process(TAMO_PROCESS_PROBE, args, 3, nullptr, nullptr, nullptr, child),
        platform::Result::ok);
    int code = -1;
    EXPECT_EQ(platform::wait_process(child, 20000, code), platform::Result::ok);
    platform::kill_process(child);
    CloseHandle(held);
    std::remove(name.c_str());
    EXPECT_EQ(code, 0);
}
#else
// A grandchild that left its parent's process group escapes the group's end; adopted, it
// still ends when the program ends all its children.
TEST(Process, AdoptedDescendantsEndWithAllChildren) {
    platform::adopt_descendants();
    platform::Process* probe = nullptr;
    const int left = start_leaving_child("leave-session", probe);
    int code = -1;
    EXPECT_EQ(platform::wait_process(probe, 20000, code), platform::Result::ok);
    platform::kill_process(probe);
    EXPECT_FALSE(ends_within(left, 200));
    platform::end_all_children();
    EXPECT_TRUE(ends_within(left, 5000));
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}
#endif

// A program knows its own file however it was started: by the name the tests give the probe
// (relative to their folder on Windows) or, on Linux, through a link in another folder. The
// answer is the file itself as a whole path, never the name that started it.
TEST(Process, AProgramKnowsItsOwnFileHoweverStarted) {
    namespace fs = std::filesystem;
    const fs::path self = fs::path(platform::own_program_file());
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_EQ(self.stem(), "platform_tests");

    const std::string id = std::to_string(platform::current_process_id());
    std::vector<std::string> names = {TAMO_PROCESS_PROBE};
#ifndef _WIN32
    const std::string link = "own_file_link_" + id;
    fs::remove(link);
    fs::create_symlink(fs::absolute(TAMO_PROCESS_PROBE), link);
    names.push_back(link);
#endif
    for (const std::string& name : names) {
        const std::string told = "own_file_" + id;
        const char* args[] = {"own-file"};
        platform::Process* probe = nullptr;
        ASSERT_EQ(
            platform::start_process(name.c_str(), args, 1, nullptr, told.c_str(), nullptr, probe),
            platform::Result::ok)
            << name;
        int code = -1;
        EXPECT_EQ(platform::wait_process(probe, 20000, code), platform::Result::ok);
        platform::kill_process(probe);
        EXPECT_EQ(code, 0);
        std::string file = read_text(told);
        std::remove(told.c_str());
        while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
        const fs::path got = fs::path(file);
        EXPECT_TRUE(got.is_absolute()) << name << " told " << file;
        std::error_code failed;
        EXPECT_TRUE(fs::equivalent(got, TAMO_PROCESS_PROBE, failed)) << name << " told " << file;
        EXPECT_EQ(got.stem(), "process_probe") << name;
    }
#ifndef _WIN32
    fs::remove(link);
#endif
}

}  // namespace
