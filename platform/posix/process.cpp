// Processes on Linux: children in their own process group with a parent-death signal.
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
    int exit_code;    // once it has ended
    int errors_read;  // the read end of its standard error, when captured; else -1
};

Result start_process(const char* program, const char* const* args, int arg_count,
                     const char* stdin_path, const char* stdout_path, const char* stderr_path,
                     Process*& process, bool capture_errors) {
    process = nullptr;
    if (arg_count < 0 || arg_count > max_process_args) return Result::failed;
    char* argv[max_process_args + 2] = {};
    argv[0] = const_cast<char*>(program);
    for (int i = 0; i < arg_count; ++i) argv[i + 1] = const_cast<char*>(args[i]);
    Process* started = new (std::nothrow) Process{-1, false, 0, -1};
    if (started == nullptr) return Result::failed;

    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed, since the parent may run other threads.
    int errors[2] = {-1, -1};  // the captured stream: we read [0], the child writes [1]
    if (stderr_path == nullptr && capture_errors && pipe2(errors, O_CLOEXEC) == 0)
        fcntl(errors[0], F_SETFL, O_NONBLOCK);
    const int error_fd = stderr_path != nullptr
                             ? open(stderr_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                         : capture_errors ? errors[1]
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
        if (errors[0] >= 0) close(errors[0]);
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
        if (errors[0] >= 0) close(errors[0]);
        delete started;
        return Result::failed;
    }
    started->id = pid;
    started->running = true;
    started->errors_read = errors[0];
    process = started;
    return Result::ok;
}

Result read_process_errors(Process* process, void* buffer, int size, int& count) {
    count = 0;
    if (process == nullptr || process->errors_read < 0 || size <= 0) return Result::failed;
    for (;;) {
        const ssize_t got = read(process->errors_read, buffer, static_cast<size_t>(size));
        if (got > 0) {
            count = static_cast<int>(got);
            return Result::ok;
        }
        if (got == 0) return Result::gone;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Result::ok;
        if (errno != EINTR) return Result::failed;
    }
}

namespace {

// The child has ended but is not reaped yet: while it is a zombie its id, which is also its
// group's, cannot be given to another process, so ending the group hits only what it left.
void end_group_and_reap(Process* process) {
    kill(-process->id, SIGKILL);
    int status = 0;
    pid_t done;
    do done = waitpid(process->id, &status, 0);
    while (done < 0 && errno == EINTR);
    process->running = false;
    if (done == process->id)
        process->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Result wait_process(Process* process, int timeout_ms, int& exit_code) {
    if (process == nullptr) return Result::failed;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    while (process->running) {
        siginfo_t ended{};
        const int looked =
            waitid(P_PID, static_cast<id_t>(process->id), &ended, WEXITED | WNOHANG | WNOWAIT);
        if (looked == 0 && ended.si_pid == process->id) {
            end_group_and_reap(process);
        } else if (looked < 0 && errno != EINTR) {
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

Result stop_process(Process* process) {
    if (process == nullptr) return Result::failed;
    if (process->running) {
        // The child's own group: the child and whatever it started, nothing else of ours.
        kill(process->id, SIGKILL);
        end_group_and_reap(process);
    }
    return Result::ok;
}

void kill_process(Process*& process) {
    if (process == nullptr) return;
    stop_process(process);
    if (process->errors_read >= 0) close(process->errors_read);
    delete process;
    process = nullptr;
}

void adopt_descendants() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

namespace {

// Sends SIGKILL to each process whose parent we are, and to its group; how many there were.
int kill_each_child() {
    DIR* all = opendir("/proc");
    if (all == nullptr) return 0;
    const pid_t self = getpid();
    int found = 0;
    while (const dirent* entry = readdir(all)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        std::FILE* stat = std::fopen(path, "re");
        if (stat == nullptr) continue;
        char line[512];
        const bool read_line = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (name) state ppid ...": the name may hold anything, so parse after its ')'.
        const char* after_name = read_line ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (after_name == nullptr || std::sscanf(after_name + 1, " %c %ld", &state, &parent) != 2 ||
            parent != self)
            continue;
        kill(static_cast<pid_t>(pid), SIGKILL);
        kill(-static_cast<pid_t>(pid), SIGKILL);  // its group too, when it leads one
        ++found;
    }
    closedir(all);
    return found;
}

}  // namespace

void end_all_children() {
    // Each killed child may hand its own children down to us: repeat until none is left.
    const int64_t deadline = monotonic_ms() + 5000;
    for (;;) {
        kill_each_child();
        pid_t reaped;
        do reaped = waitpid(-1, nullptr, WNOHANG);
        while (reaped > 0 || (reaped < 0 && errno == EINTR));
        if ((reaped < 0 && errno == ECHILD) || remaining_ms(deadline) == 0) return;
        sleep_ms(1);
    }
}

}  // namespace platform
