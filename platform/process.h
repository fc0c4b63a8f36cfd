// Processes: the command line our own process was given, its standard error, and the child
// processes a host starts.
#pragma once

#include <cstddef>

#include "platform/result.h"

namespace platform {

// The command line's characters: UTF-16 from wmain on Windows, bytes on Linux.
#ifdef _WIN32
using ArgChar = wchar_t;
#else
using ArgChar = char;
#endif

// One argument in narrow characters (Windows: the default locale's multibyte encoding),
// terminated. failed when it does not fit `capacity` bytes or cannot be converted.
Result narrow_argument(const ArgChar* argument, char* narrow, size_t capacity);

// Writes one line on standard error in the console's encoding (GBK bytes on Windows, UTF-8
// on Linux), ends it and flushes the stream.
void write_error_line(const char* utf8, const char* gbk);

int current_process_id();

struct Process;  // a child process; defined by each backend

constexpr int max_process_args = 8;

// Starts `program` with `args` in its own process group (Linux, with a parent-death signal)
// or a kill-on-close job object (Windows), so it never outlives us. Its standard input
// reads `stdin_path`, its output goes to `stdout_path` (null for both: the null device), its
// errors to `stderr_path` (null: ours). Paths are UTF-8. On Linux, start it from a thread
// that lives as long as we need it: the parent-death signal follows the starting thread.
Result start_process(const char* program, const char* const* args, int arg_count,
                     const char* stdin_path, const char* stdout_path, const char* stderr_path,
                     Process*& process);
// Waits up to timeout_ms for the process to end: ok with its exit code (Linux: 128 + s for
// an end by signal s; Windows: the process's own code, e.g. 0xC0000005 as a negative int),
// also on every later call; timeout while it runs; failed for a null handle.
Result wait_process(Process* process, int timeout_ms, int& exit_code);
// Ends the process with whatever it started, if it still runs, reaps it and frees the
// handle; null afterwards. Every started process ends here.
void kill_process(Process*& process);

}  // namespace platform
