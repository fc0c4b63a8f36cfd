// Processes on Linux: children in their own process group with a parent-death signal.
#include "platform/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/clock.h"

namespace platform {

Result narrow_argument(const ArgChar* argument, char* narrow, size_t capacity) {
    const size_t length = std::strlen(argument);
    if (length >= capacity) return Result::failed;
    std::memcpy(narrow, argument, length + 1);
    return Result::ok;
}

void write_error_line(const char* utf8, const char*) {
    std::fputs(utf8, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int current_process_id() {
    return static_cast<int>(getpid());
}

namespace {

// In the child, between fork and exec: the program starts with descriptors 0 to 2 and
// nothing else of ours, however the others were opened (a file of another game, say).
// They are marked close-on-exec rather than closed, so that the exec report's pipe still
// works if the exec fails.
void keep_only_standard_streams(int descriptor_limit) {
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < descriptor_limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);  // before 5.11
}

}  // namespace

struct Process {
    pid_t id;
    bool running;
    int exit_code;  // once it has ended
};

Result start_process(const char* program, const char* const* args, int arg_count,
                     const char* stdin_path, const char* stdout_path, const char* stderr_path,
                     Process*& process) {
    process = nullptr;
    if (arg_count < 0 || arg_count > max_process_args) return Result::failed;
    char* argv[max_process_args + 2] = {};
    argv[0] = const_cast<char*>(program);
    for (int i = 0; i < arg_count; ++i) argv[i + 1] = const_cast<char*>(args[i]);
    Process* started = new (std::nothrow) Process{-1, false, 0};
    if (started == nullptr) return Result::failed;

    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed, since the parent may run other threads.
    const int error_fd = stderr_path != nullptr
                             ? open(stderr_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                             : fcntl(2, F_DUPFD_CLOEXEC, 3);
    const int output_fd = stdout_path != nullptr
                              ? open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                              : open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int input_fd =
        open(stdin_path != nullptr ? stdin_path : "/dev/null", O_RDONLY | O_CLOEXEC);
    int exec_report[2] = {-1, -1};  // closes on a successful exec; carries errno otherwise
    const bool ready =
        error_fd >= 0 && output_fd >= 0 && input_fd >= 0 && pipe2(exec_report, O_CLOEXEC) == 0;
    rlimit descriptors{};
    const int descriptor_limit =
        getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < 1048576
            ? static_cast<int>(descriptors.rlim_cur)
            : 1048576;
    const pid_t parent = getpid();
    const pid_t pid = ready ? fork() : -1;
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the parent died before the line above
        dup2(input_fd, 0);
        dup2(output_fd, 1);
        dup2(error_fd, 2);
        keep_only_standard_streams(descriptor_limit);
        execv(program, argv);
        const int error = errno;
        (void)!write(exec_report[1], &error, sizeof error);
        _exit(127);
    }
    for (int fd : {error_fd, output_fd, input_fd, exec_report[1]})
        if (fd >= 0) close(fd);
    if (pid < 0) {
        if (exec_report[0] >= 0) close(exec_report[0]);
        delete started;
        return Result::failed;
    }
    setpgid(pid, pid);  // also here, so that kill_process never races the child's own call
    int error = 0;
    ssize_t got;
    do got = read(exec_report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(exec_report[0]);
    if (got > 0) {
        waitpid(pid, nullptr, 0);
        delete started;
        return Result::failed;
    }
    started->id = pid;
    started->running = true;
    process = started;
    return Result::ok;
}

Result wait_process(Process* process, int timeout_ms, int& exit_code) {
    if (process == nullptr) return Result::failed;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    while (process->running) {
        int status = 0;
        const pid_t done = waitpid(process->id, &status, WNOHANG);
        if (done == process->id) {
            process->running = false;
            process->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (done < 0 && errno != EINTR) {
            process->running = false;
        } else if (remaining_ms(deadline) == 0) {
            return Result::timeout;
        } else {
            sleep_ms(1);
        }
    }
    exit_code = process->exit_code;
    return Result::ok;
}

void kill_process(Process*& process) {
    if (process == nullptr) return;
    if (process->running) {
        // The child's own group: the child and whatever it started, nothing else of ours.
        kill(-process->id, SIGKILL);
        kill(process->id, SIGKILL);
        while (waitpid(process->id, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    delete process;
    process = nullptr;
}

}  // namespace platform
