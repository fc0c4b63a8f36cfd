// A child for the process tests, doing one thing each run:
//   flood N            writes N letters on its standard error, then ends
//   leave-child FILE   starts a child of its own that keeps running, writes that child's id
//                      into FILE, then ends; leave-child-and-stay does the same and stays
//   leave-session FILE like leave-child, but the child leaves our process group (Linux)
//   holds NAME HANDLE  (Windows) ends with 1 when HANDLE is a file named NAME, else 0
//   stay               sleeps for a minute
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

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

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (argc == 3 && std::strcmp(mode, "flood") == 0) return flood(std::atol(argv[2]));
    if (argc == 3 && std::strcmp(mode, "leave-child") == 0)
        return leave_child(argv[2], false, false);
    if (argc == 3 && std::strcmp(mode, "leave-child-and-stay") == 0)
        return leave_child(argv[2], false, true);
    if (argc == 3 && std::strcmp(mode, "leave-session") == 0)
        return leave_child(argv[2], true, false);
#ifdef _WIN32
    if (argc == 4 && std::strcmp(mode, "holds") == 0) return holds(argv[2], argv[3]);
#endif
    if (argc == 2 && std::strcmp(mode, "stay") == 0) {
        stay();
        return 0;
    }
    return 2;
}
