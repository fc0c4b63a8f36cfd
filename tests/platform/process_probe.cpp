// A child for the process tests, doing one thing each run:
//   flood N            writes N letters on its standard error, then ends
//   leave-child FILE   starts a child of its own that keeps running, writes that child's id
//                      into FILE, then ends; leave-child-and-stay does the same and stays
//   leave-session FILE like leave-child, but the child leaves our process group (Linux)
//   holds NAME HANDLE  (Windows) ends with 1 when HANDLE is a file named NAME, else 0
//   stay               sleeps for a minute
//   connect PIPE TEXT  opens PIPE once, as an agent does, writes TEXT, tells "connected ID"
//                      (its process id) on standard error and sends back all it reads until
//                      the pipe goes; "cannot connect" and exit 3 when the open fails
//   connect-when FILE PIPE TEXT  the same, once FILE exists (it waits up to a minute)
//   spawn N            starts N staying copies of itself, tells "started K" on standard
//                      error (how many started), then stays
//   allocate BYTES     tells "allocated" or "not allocated" on standard error, then ends
//   own-file           prints the program file the system says it runs, then ends
// A seat's agent gets one argument: the words of a mode may also come as one argument,
// separated by spaces.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/pipe.h"
#include "platform/process.h"

namespace {

void stay() {
    for (int second = 0; second < 60; ++second) {
#ifdef _WIN32
        Sleep(1000);
#else
        sleep(1);
#endif
    }
}

int flood(long count) {
    char letters[4096];
    for (size_t i = 0; i < sizeof letters; ++i) letters[i] = static_cast<char>('a' + i % 26);
    for (long left = count; left > 0;) {
        const long now = left < 4096 ? left : 4096;
        if (std::fwrite(letters, 1, static_cast<size_t>(now), stderr) != static_cast<size_t>(now))
            return 1;
        left -= now;
    }
    return std::fflush(stderr) == 0 ? 0 : 1;
}

void sleep_a_little() {
#ifdef _WIN32
    Sleep(10);
#else
    usleep(10000);
#endif
}

// Starts a copy of us that stays; its process id, or -1.
long start_staying_child(bool own_session) {
#ifdef _WIN32
    (void)own_session;
    wchar_t self[1024];
    if (GetModuleFileNameW(nullptr, self, 1024) == 0) return -1;
    wchar_t line[1100];
    std::swprintf(line, 1100, L"\"%ls\" stay", self);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info))
        return -1;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return static_cast<long>(info.dwProcessId);
#else
    const pid_t child = fork();
    if (child == 0) {
        if (own_session) setsid();
        stay();
        _exit(0);
    }
    // Told only once it has left our group, so that a group kill right after cannot reach it.
    while (own_session && child > 0 && getpgid(child) == getpgrp()) usleep(1000);
    return child;
#endif
}

int leave_child(const char* file, bool own_session, bool then_stay) {
    const long child = start_staying_child(own_session);
    std::FILE* out = std::fopen(file, "w");
    if (child < 0 || out == nullptr) return 1;
    std::fprintf(out, "%ld\n", child);
    std::fclose(out);
    if (then_stay) stay();
    return 0;
}

#ifdef _WIN32
int holds(const char* name, const char* handle_text) {
    const auto handle = reinterpret_cast<HANDLE>(std::strtoull(handle_text, nullptr, 10));
    char path[1024];
    const DWORD length = GetFinalPathNameByHandleA(handle, path, sizeof path, 0);
    return length > 0 && length < sizeof path && std::strstr(path, name) != nullptr ? 1 : 0;
}
#endif

int tell(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    return std::fflush(stderr) == 0 ? 0 : 1;
}

int connect_and_echo(const char* wait_file, const char* name, const char* text) {
    for (int waited = 0; wait_file != nullptr && waited < 6000; ++waited) {
        std::FILE* file = std::fopen(wait_file, "rb");
        if (file != nullptr) {
            std::fclose(file);
            break;
        }
        sleep_a_little();
    }
    platform::Pipe* pipe = nullptr;
    if (platform::connect_pipe(name, pipe) != platform::Result::ok) {
        tell("cannot connect");
        return 3;
    }
    if (platform::write_all(pipe, text, static_cast<int>(std::strlen(text))) !=
        platform::Result::ok)
        return 1;
    const std::string connected = "connected " + std::to_string(platform::current_process_id());
    tell(connected.c_str());
    char bytes[4096];
    int count = 0;
    while (platform::read_some(pipe, bytes, sizeof bytes, count) == platform::Result::ok)
        if (platform::write_all(pipe, bytes, count) != platform::Result::ok) break;
    platform::close_pipe(pipe);
    return 0;
}

int spawn(long count) {
    long started = 0;
    for (long i = 0; i < count; ++i)
        if (start_staying_child(false) >= 0) ++started;
    const std::string line = "started " + std::to_string(started);
    tell(line.c_str());
    stay();
    return 0;
}

int allocate(const char* size_text) {
    void* block = std::malloc(static_cast<size_t>(std::strtoull(size_text, nullptr, 10)));
    const int told = tell(block != nullptr ? "allocated" : "not allocated");
    std::free(block);
    return told;
}

}  // namespace

int main(int argc, char** argv) {
    // One argument with spaces: the words of a mode, as a seat's agent gets them.
    std::vector<std::string> words;
    if (argc == 2 && std::strchr(argv[1], ' ') != nullptr) {
        std::string word;
        for (const char* c = argv[1];; ++c) {
            if (*c == ' ' || *c == '\0') {
                if (!word.empty()) words.push_back(word);
                word.clear();
                if (*c == '\0') break;
            } else {
                word += *c;
            }
        }
    } else {
        for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    }
    const size_t n = words.size();
    const std::string mode = n > 0 ? words[0] : "";
    if (n == 2 && mode == "flood") return flood(std::atol(words[1].c_str()));
    if (n == 2 && mode == "leave-child") return leave_child(words[1].c_str(), false, false);
    if (n == 2 && mode == "leave-child-and-stay") return leave_child(words[1].c_str(), false, true);
    if (n == 2 && mode == "leave-session") return leave_child(words[1].c_str(), true, false);
#ifdef _WIN32
    if (n == 3 && mode == "holds") return holds(words[1].c_str(), words[2].c_str());
#endif
    if (n == 3 && mode == "connect")
        return connect_and_echo(nullptr, words[1].c_str(), words[2].c_str());
    if (n == 4 && mode == "connect-when")
        return connect_and_echo(words[1].c_str(), words[2].c_str(), words[3].c_str());
    if (n == 2 && mode == "spawn") return spawn(std::atol(words[1].c_str()));
    if (n == 2 && mode == "allocate") return allocate(words[1].c_str());
    if (n == 1 && mode == "own-file") return std::puts(platform::own_program_file().c_str()) < 0;
    if (n == 1 && mode == "stay") {
        stay();
        return 0;
    }
    return 2;
}
