// Processes on Windows: children in a kill-on-close job object, started suspended so that
// they are in the job before they run.
#include "platform/process.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <new>

namespace platform {

Result narrow_argument(const ArgChar* argument, char* narrow, size_t capacity) {
    size_t converted = 0;
    return wcstombs_s(&converted, narrow, capacity, argument, _TRUNCATE) == 0 ? Result::ok
                                                                              : Result::failed;
}

void write_error_line(const char*, const char* gbk) {
    std::fputs(gbk, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int current_process_id() {
    return static_cast<int>(GetCurrentProcessId());
}

struct Process {
    HANDLE handle;
    HANDLE job;
    bool running;
    int exit_code;  // once it has ended
};

namespace {

constexpr int max_path_length = 1024;

// UTF-8 to UTF-16 into a fixed buffer; false when it does not fit.
bool widen(const char* text, wchar_t (&wide)[max_path_length]) {
    return MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, max_path_length) > 0;
}

// Appends one argument to a command line, quoted by the rules the C runtime parses with.
bool append_argument(wchar_t* line, size_t capacity, const wchar_t* argument) {
    size_t at = wcslen(line);
    auto put = [&](wchar_t c) {
        if (at + 1 >= capacity) return false;
        line[at++] = c;
        line[at] = L'\0';
        return true;
    };
    if (at > 0 && !put(L' ')) return false;
    if (!put(L'"')) return false;
    size_t backslashes = 0;
    for (const wchar_t* c = argument; *c != L'\0'; ++c) {
        if (*c == L'\\') {
            ++backslashes;
            if (!put(L'\\')) return false;
            continue;
        }
        if (*c == L'"') {
            for (size_t i = 0; i < backslashes + 1; ++i)
                if (!put(L'\\')) return false;
        }
        backslashes = 0;
        if (!put(*c)) return false;
    }
    for (size_t i = 0; i < backslashes; ++i)
        if (!put(L'\\')) return false;
    return put(L'"');
}

// An inheritable handle on `path`, or on the null device when it is null.
HANDLE open_inheritable(const char* path, bool for_writing) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    wchar_t wide[max_path_length];
    if (path == nullptr) {
        std::wcscpy(wide, L"NUL");
    } else if (!widen(path, wide)) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(wide, for_writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       for_writing && path != nullptr ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void close_if_open(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

}  // namespace

Result start_process(const char* program, const char* const* args, int arg_count,
                     const char* stdin_path, const char* stdout_path, const char* stderr_path,
                     Process*& process) {
    process = nullptr;
    if (arg_count < 0 || arg_count > max_process_args) return Result::failed;
    wchar_t line[8192];  // writable: CreateProcessW may change the command line in place
    wchar_t wide[max_path_length];
    line[0] = L'\0';
    if (!widen(program, wide) || !append_argument(line, 8192, wide)) return Result::failed;
    for (int i = 0; i < arg_count; ++i)
        if (!widen(args[i], wide) || !append_argument(line, 8192, wide)) return Result::failed;
    wchar_t application[max_path_length];
    widen(program, application);
    Process* started = new (std::nothrow) Process{nullptr, nullptr, false, 0};
    if (started == nullptr) return Result::failed;

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        delete started;
        return Result::failed;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    HANDLE input = open_inheritable(stdin_path, false);
    HANDLE output = open_inheritable(stdout_path, true);
    HANDLE error =
        stderr_path != nullptr ? open_inheritable(stderr_path, true) : INVALID_HANDLE_VALUE;
    bool own_error = error != INVALID_HANDLE_VALUE;
    if (stderr_path == nullptr) {
        // Share our own standard error, inheritable for the moment of the start.
        if (DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE),
                            GetCurrentProcess(), &error, 0, TRUE, DUPLICATE_SAME_ACCESS))
            own_error = true;
        else
            error = nullptr;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION info{};
    const bool handles_ready = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
                               (stderr_path == nullptr || own_error);
    const bool launched = handles_ready && CreateProcessW(application, line, nullptr, nullptr, TRUE,
                                                          CREATE_SUSPENDED | CREATE_NO_WINDOW,
                                                          nullptr, nullptr, &startup, &info) != 0;
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (own_error) CloseHandle(error);
    if (!launched) {
        CloseHandle(job);
        delete started;
        return Result::failed;
    }
    // Into the job before it runs a single instruction, so nothing it starts escapes.
    AssignProcessToJobObject(job, info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    *started = {info.hProcess, job, true, 0};
    process = started;
    return Result::ok;
}

Result wait_process(Process* process, int timeout_ms, int& exit_code) {
    if (process == nullptr) return Result::failed;
    if (process->running) {
        if (WaitForSingleObject(process->handle, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
            return Result::timeout;
        DWORD code = 0;
        GetExitCodeProcess(process->handle, &code);
        process->exit_code = static_cast<int>(code);
        process->running = false;
        close_if_open(process->handle);
        close_if_open(process->job);  // kill-on-close ends whatever it left behind
    }
    exit_code = process->exit_code;
    return Result::ok;
}

void kill_process(Process*& process) {
    if (process == nullptr) return;
    if (process->running) {
        TerminateJobObject(process->job, 1);
        WaitForSingleObject(process->handle, INFINITE);
    }
    close_if_open(process->handle);
    close_if_open(process->job);
    delete process;
    process = nullptr;
}

}  // namespace platform
