// Processes: our own process's standard streams, and the child processes a host starts. (The
// command line our own process was given is platform/arguments.h's.)
#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

// What a program's file name ends in.
#ifdef _WIN32
constexpr const char* executable_suffix = ".exe";
#else
constexpr const char* executable_suffix = "";
#endif

// Writes one line on standard error in the console's encoding (GBK bytes on Windows, UTF-8
// on Linux), ends it and flushes the stream.
void write_error_line(const char* utf8, const char* gbk);

int current_process_id();

// The program file our process runs, as the system knows it (Linux: /proc/self/exe; Windows:
// GetModuleFileNameW), in UTF-8. Unlike argv[0] it is a whole path however the program was
// started: from PATH, through a link, from another folder. Empty when the system cannot say.
std::string own_program_file();

// Windows: standard input and output carry raw bytes, without line-end translation (Linux
// never translates).
void use_binary_standard_streams();
// Whether standard output is a terminal.
bool standard_output_is_terminal();

struct Process;  // a child process; defined by each backend

constexpr int max_process_args = 32;

// Starts `program` with `args` in its own process group (Linux, with a parent-death signal)
// or a kill-on-close job object (Windows), so it never outlives us; it inherits its three
// standard streams and nothing else of ours. Its standard input reads `stdin_path`, its
// output goes to `stdout_path` (null for both: the null device). Its errors go to
// `stderr_path`; when that is null, to a pipe that read_process_errors drains if
// `capture_errors`, else to ours. Paths are UTF-8. On Linux, start it from a thread that
// lives as long as we need it: the parent-death signal follows the starting thread.
Result start_process(const char* program, const char* const* args, int arg_count,
                     const char* stdin_path, const char* stdout_path, const char* stderr_path,
                     Process*& process, bool capture_errors = false);
// Takes what a process started with capture_errors has written on its standard error,
// without waiting: ok with up to `size` bytes in `count` (0 when nothing is waiting); gone
// once it and everything it started have closed the stream and all of it has been read;
// failed for a null handle or one without captured errors. Drain it often: a child whose
// pipe is full waits in its next write.
Result read_process_errors(Process* process, void* buffer, int size, int& count);
// Waits up to timeout_ms for the process to end: ok with its exit code (Linux: 128 + s for
// an end by signal s; Windows: the process's own code, e.g. 0xC0000005 as a negative int),
// also on every later call; timeout while it runs; failed for a null handle. Once it has
// ended, whatever it started is ended too.
Result wait_process(Process* process, int timeout_ms, int& exit_code);
// Ends the process with whatever it started, if it still runs, and reaps it; the handle
// stays, for wait_process and read_process_errors. ok once it has ended; timeout when it
// did not end within a few seconds (Windows: a process the system would not end); failed
// for a null handle.
Result stop_process(Process* process);
// stop_process, then frees the handle; null afterwards. Every started process ends here.
void kill_process(Process*& process);

// Linux: makes this process the one that inherits the processes its children's children
// leave behind (even those that left their process group), so that end_all_children finds
// them. Windows: nothing to do, the job objects hold them.
void adopt_descendants();
// Ends and reaps every child this process still has, adopted ones included: only for the
// end of a program that starts nothing but its own games' agents.
void end_all_children();

}  // namespace platform
