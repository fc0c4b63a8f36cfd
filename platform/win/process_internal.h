// The Windows backend's child processes, shared by start_process and the seats' agents: a
// child lives in a kill-on-close job object of its own, with whatever limits its starter
// sets on that job.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/process.h"

namespace platform {

struct Process {
    HANDLE handle;
    HANDLE job;          // null when the system would not put the process into it
    HANDLE errors_read;  // the read end of its standard error, when captured; else null
    bool running;
    int exit_code;  // once it has ended
    DWORD id;
};

// Limits on a child's job; 0 leaves a limit unset.
struct JobLimits {
    int32_t processes;     // processes in the job at once, the child included
    int64_t memory_bytes;  // memory committed by all of them together
};

// start_process, with `limits` set on the job before the child runs. failed when a limit
// cannot be set.
Result start_in_job(const char* program, const char* const* args, int arg_count,
                    const char* stdin_path, const char* stdout_path, const char* stderr_path,
                    bool capture_errors, const JobLimits& limits, Process*& process);

}  // namespace platform
