// Processes on Windows: children in a kill-on-close job object, started suspended so that
// they are in the job before they run.
#include "platform/process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/win/process_internal.h"
#include "platform/win/unicode.h"

namespace platform {

void write_error_line(const char*, const char* gbk) {
    std::fputs(gbk, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int current_process_id() {
    return static_cast<int>(GetCurrentProcessId());
}

std::string own_program_file() {
    // A name that fills the buffer was cut short: try again with room to spare.
    for (DWORD size = 260; size <= 32768 * 2; size *= 2) {
        std::wstring name(size, L'\0');
        const DWORD got = GetModuleFileNameW(nullptr, name.data(), size);
        if (got == 0) return {};
        if (got < size) {
            name.resize(got);
            return narrow(name);
        }
    }
    return {};
}

void use_binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

bool standard_output_is_terminal() {
    return _isatty(_fileno(stdout)) != 0;
}

namespace {

// The longest command line CreateProcessW takes, its terminator included.
constexpr size_t max_command_line = 32768;

// Appends one argument (UTF-8) to a command line, quoted by the rules the C runtime parses
// with; false when it is not UTF-8.
bool append_argument(std::wstring& line, const char* argument) {
    std::wstring wide;
    if (!widen(argument, wide)) return false;
    if (!line.empty()) line += L' ';
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            line += L'\\';
            continue;
        }
        if (c == L'"') line.append(backslashes + 1, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes, L'\\');
    line += L'"';
    return true;
}

// An inheritable handle on `path`, or on the null device when it is null.
HANDLE open_inheritable(const char* path, bool for_writing) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    std::wstring wide = L"NUL";
    if (path != nullptr && !widen(path, wide)) return INVALID_HANDLE_VALUE;
    return CreateFileW(wide.c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       for_writing && path != nullptr ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void close_if_open(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

}  // namespace

namespace {

// How long ending a process may take before we give up on it.
constexpr DWORD end_wait_ms = 5000;

// The child's standard error: a file, a pipe to us, or our own (the null device when we
// have none). Inheritable, for the moment of the start; `errors_read` gets the pipe's other
// end, which the child must not inherit.
HANDLE open_error_stream(const char* stderr_path, bool capture_errors, HANDLE& errors_read) {
    errors_read = nullptr;
    if (stderr_path != nullptr) return open_inheritable(stderr_path, true);
    if (capture_errors) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE write_end = nullptr;
        if (!CreatePipe(&errors_read, &write_end, &inherit, 0)) {
            errors_read = nullptr;
            return INVALID_HANDLE_VALUE;
        }
        SetHandleInformation(errors_read, HANDLE_FLAG_INHERIT, 0);
        return write_end;
    }
    HANDLE ours = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (ours == nullptr || ours == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return open_inheritable(nullptr, true);
    return copy;
}

// Under Wine a child is now and then lost in its own start, before one instruction of its
// program has run: something already lies where Wine maps a page of its own into the new
// address space ("failed to map the shared user data", which the child prints), the child
// ends, and CreateProcessW fails with ERROR_INTERNAL_ERROR. Nothing of the program has
// happened yet, so the start is made again; Windows never fails a start so.
constexpr int start_attempts = 4;

// Creates the process suspended with exactly `handles` inherited (all inheritable and
// distinct), so that it gets no other handle of ours, whatever another thread opens.
bool create_suspended(const std::wstring& application, const std::wstring& line,
                      HANDLE (&handles)[3], PROCESS_INFORMATION& info) {
    alignas(16) unsigned char storage[256];
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0 || size > sizeof storage) return false;
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage);
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    startup.lpAttributeList = attributes;
    bool created = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                             handles, sizeof handles, nullptr, nullptr) != 0;
    bool lost_in_start = created;
    for (int attempt = 0; lost_in_start && attempt < start_attempts; ++attempt) {
        // Writable, and fresh for each attempt: CreateProcessW may change it in place.
        std::wstring writable = line;
        created = CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, TRUE,
                                 CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                 nullptr, nullptr, &startup.StartupInfo, &info) != 0;
        lost_in_start = !created && GetLastError() == ERROR_INTERNAL_ERROR;
    }
    DeleteProcThreadAttributeList(attributes);
    return created;
}

// A kill-on-close job with `limits`; null when it cannot be made or a limit cannot be set.
HANDLE make_job(const JobLimits& limits) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (limits.processes > 0) {
        info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
        info.BasicLimitInformation.ActiveProcessLimit = static_cast<DWORD>(limits.processes);
    }
    if (limits.memory_bytes > 0) {
        info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_JOB_MEMORY;
        info.JobMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
    }
    // Kill-on-close alone is best effort, as it always was; a limit asked for must hold.
    const bool set =
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info) != 0;
    if (!set && (limits.processes > 0 || limits.memory_bytes > 0)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

}  // namespace

Result start_in_job(const char* program, const char* const* args, int arg_count,
                    const char* stdin_path, const char* stdout_path, const char* stderr_path,
                    bool capture_errors, const JobLimits& limits, Process*& process) {
    process = nullptr;
    if (arg_count < 0 || arg_count > max_process_args) return Result::failed;
    std::wstring application;
    std::wstring line;
    if (!widen(program, application) || !append_argument(line, program)) return Result::failed;
    for (int i = 0; i < arg_count; ++i)
        if (!append_argument(line, args[i])) return Result::failed;
    if (line.size() >= max_command_line) return Result::failed;
    Process* started = new (std::nothrow) Process{nullptr, nullptr, nullptr, false, 0, 0};
    if (started == nullptr) return Result::failed;

    HANDLE job = make_job(limits);
    if (job == nullptr) {
        delete started;
        return Result::failed;
    }

    // Each opened on its own, so the three are always distinct handles.
    HANDLE errors_read = nullptr;
    HANDLE handles[3] = {open_inheritable(stdin_path, false), open_inheritable(stdout_path, true),
                         open_error_stream(stderr_path, capture_errors, errors_read)};
    bool handles_ready = true;
    for (HANDLE handle : handles) handles_ready = handles_ready && handle != INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION info{};
    const bool launched = handles_ready && create_suspended(application, line, handles, info);
    for (HANDLE& handle : handles) close_if_open(handle);
    if (!launched) {
        close_if_open(errors_read);
        CloseHandle(job);
        delete started;
        return Result::failed;
    }
    // Into the job before it runs a single instruction, so nothing it starts escapes. When
    // the system refuses (a job of ours that forbids it), the process is ended on its own;
    // but limits asked for must hold, so then it is not started at all.
    if (!AssignProcessToJobObject(job, info.hProcess)) {
        close_if_open(job);
        if (limits.processes > 0 || limits.memory_bytes > 0) {
            TerminateProcess(info.hProcess, 1);
            WaitForSingleObject(info.hProcess, end_wait_ms);
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
            close_if_open(errors_read);
            delete started;
            return Result::failed;
        }
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    *started = {info.hProcess, job, errors_read, true, 0, info.dwProcessId};
    process = started;
    return Result::ok;
}

Result start_process(const char* program, const char* const* args, int arg_count,
                     const char* stdin_path, const char* stdout_path, const char* stderr_path,
                     Process*& process, bool capture_errors) {
    return start_in_job(program, args, arg_count, stdin_path, stdout_path, stderr_path,
                        capture_errors, JobLimits{0, 0}, process);
}

Result read_process_errors(Process* process, void* buffer, int size, int& count) {
    count = 0;
    if (process == nullptr || process->errors_read == nullptr || size <= 0) return Result::failed;
    // Peek first: a read on an empty anonymous pipe would wait for the child's next write.
    DWORD waiting = 0;
    if (!PeekNamedPipe(process->errors_read, nullptr, 0, nullptr, &waiting, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? Result::gone : Result::failed;
    if (waiting == 0) return Result::ok;
    DWORD got = 0;
    const DWORD wanted = waiting < static_cast<DWORD>(size) ? waiting : static_cast<DWORD>(size);
    if (!ReadFile(process->errors_read, buffer, wanted, &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? Result::gone : Result::failed;
    count = static_cast<int>(got);
    return Result::ok;
}

namespace {

// The process has ended: end whatever it left in its job too, and keep its exit code.
void note_end(Process* process) {
    DWORD code = 0;
    GetExitCodeProcess(process->handle, &code);
    process->exit_code = static_cast<int>(code);
    process->running = false;
    if (process->job != nullptr) TerminateJobObject(process->job, 1);
    close_if_open(process->handle);
    close_if_open(process->job);
}

}  // namespace

Result wait_process(Process* process, int timeout_ms, int& exit_code) {
    if (process == nullptr) return Result::failed;
    if (process->running) {
        if (WaitForSingleObject(process->handle, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0)
            return Result::timeout;
        note_end(process);
    }
    exit_code = process->exit_code;
    return Result::ok;
}

Result stop_process(Process* process) {
    if (process == nullptr) return Result::failed;
    if (!process->running) return Result::ok;
    if (process->job == nullptr || !TerminateJobObject(process->job, 1))
        TerminateProcess(process->handle, 1);
    if (WaitForSingleObject(process->handle, end_wait_ms) != WAIT_OBJECT_0) return Result::timeout;
    note_end(process);
    return Result::ok;
}

void kill_process(Process*& process) {
    if (process == nullptr) return;
    stop_process(process);
    close_if_open(process->handle);
    close_if_open(process->job);
    close_if_open(process->errors_read);
    delete process;
    process = nullptr;
}

void adopt_descendants() {}

void end_all_children() {}

}  // namespace platform
