// Processes on Linux: children in their own process group with a parent-death signal.
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "platform/clock.h"
#include "platform/posix/cell.h"
#include "platform/posix/child.h"
#include "platform/posix/descriptor_passing.h"
#include "platform/posix/pipe_end.h"

namespace platform {

void write_error_line(const char* utf8, const char*) {
    std::fputs(utf8, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int current_process_id() {
    return static_cast<int>(getpid());
}

std::string own_program_file() {
    // readlink neither ends the name nor says it was cut: a name that fills the buffer may
    // be longer, so try again with room to spare.
    for (size_t size = 256; size <= (1u << 20); size *= 4) {
        std::string name(size, '\0');
        const ssize_t got = readlink("/proc/self/exe", name.data(), size);
        if (got < 0) return {};
        if (static_cast<size_t>(got) < size) {
            name.resize(static_cast<size_t>(got));
            return name;
        }
    }
    return {};
}

void use_binary_standard_streams() {}

bool standard_output_is_terminal() {
    return isatty(fileno(stdout)) != 0;
}

namespace {

// In the child, between fork and exec: the program starts with descriptors 0 to 2 and
// nothing else of ours, however the others were opened (a file of another game, say).
// They are marked close-on-exec rather than closed, so that the exec report still works if
// the exec fails.
void keep_only_standard_streams(int descriptor_limit) {
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd < descriptor_limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);  // before 5.11
}

void close_if_open(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void close_streams(ChildStreams& streams) {
    for (int* fd : {&streams.input, &streams.output, &streams.error}) close_if_open(*fd);
}

bool write_whole(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const size_t length = std::strlen(text);
    const bool written = write(fd, text, length) == static_cast<ssize_t>(length);
    close(fd);
    return written;
}

// In the child: the network namespace, the user, the limits and the listening socket.
void enter_cage(const ChildSetup& setup, int report) {
    if (setup.own_network) {
        // Not root: a user namespace of our own gives the right to make a network namespace,
        // and our ids mapped to themselves keep the files we may read the same.
        const int flags = setup.drop_to_user ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
        if (unshare(flags) != 0) report_and_exit(report);
        if (!setup.drop_to_user && (!write_whole("/proc/self/setgroups", "deny") ||
                                    !write_whole("/proc/self/uid_map", setup.uid_map) ||
                                    !write_whole("/proc/self/gid_map", setup.gid_map)))
            report_and_exit(report);
    }
    if (setup.drop_to_user &&
        (setgroups(0, nullptr) != 0 || setgid(setup.group) != 0 || setuid(setup.user) != 0))
        report_and_exit(report);
    const std::pair<int, rlim_t> limits[] = {{RLIMIT_AS, setup.memory_bytes},
                                             {RLIMIT_NOFILE, setup.open_files},
                                             {RLIMIT_FSIZE, setup.file_bytes}};
    for (const auto& [resource, value] : limits) {
        const rlimit limit{value, value};
        if (value != RLIM_INFINITY && setrlimit(resource, &limit) != 0) report_and_exit(report);
    }
    if (setup.listen_length == 0) return;
    // Made here, after the user changed: the pipe then speaks as the agent's own user, which
    // is whom the agent's check of its host expects.
    const int fd = listen_at(setup.listen_address, setup.listen_length, 4);
    if (fd < 0) report_and_exit(report);
    const char mark = 'L';
    if (!send_with_descriptor(report, &mark, 1, fd)) report_and_exit(report);
    close(fd);
}

// Reads the child's report until its exec closes it: the listening socket when one comes;
// false with errno set when the child failed before its program ran.
bool read_report(int report, int& listener) {
    for (;;) {
        int error = 0;
        int fd = -1;
        const ssize_t got = receive_with_descriptor(report, &error, sizeof error, fd);
        if (got == 0) return true;  // closed by the exec
        if (got < 0) return false;
        if (fd >= 0) {
            listener = fd;
            continue;
        }
        errno = got == sizeof error ? error : EPROTO;
        return false;
    }
}

}  // namespace

ChildSetup plain_child_setup() {
    ChildSetup setup{};
    setup.kept_descriptors[0] = -1;
    setup.kept_descriptors[1] = -1;
    setup.memory_bytes = RLIM_INFINITY;
    setup.open_files = RLIM_INFINITY;
    setup.file_bytes = RLIM_INFINITY;
    return setup;
}

Result open_child_streams(const char* stdin_path, const char* stdout_path, const char* stderr_path,
                          bool capture_errors, ChildStreams& streams) {
    streams = {-1, -1, -1, -1};
    int errors[2] = {-1, -1};  // the captured stream: we read [0], the child writes [1]
    if (stderr_path == nullptr && capture_errors && pipe2(errors, O_CLOEXEC) == 0)
        fcntl(errors[0], F_SETFL, O_NONBLOCK);
    streams.errors_read = errors[0];
    streams.error = stderr_path != nullptr
                        ? open(stderr_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                    : capture_errors ? errors[1]
                                     : fcntl(2, F_DUPFD_CLOEXEC, 3);
    streams.output = stdout_path != nullptr
                         ? open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                         : open("/dev/null", O_WRONLY | O_CLOEXEC);
    streams.input = open(stdin_path != nullptr ? stdin_path : "/dev/null", O_RDONLY | O_CLOEXEC);
    if (streams.error >= 0 && streams.output >= 0 && streams.input >= 0) return Result::ok;
    close_streams(streams);
    close_if_open(streams.errors_read);
    return Result::failed;
}

Result start_child(const char* program, char* const* argv, ChildStreams& streams,
                   const ChildSetup& setup, Process*& process, int& listener) {
    process = nullptr;
    listener = -1;
    Process* started = new (std::nothrow) Process{-1, false, 0, -1, false, geteuid(), nullptr};
    int report[2] = {-1, -1};  // closes on a successful exec; carries errno otherwise
    if (started == nullptr || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, report) != 0) {
        delete started;
        close_streams(streams);
        close_if_open(streams.errors_read);
        return Result::failed;
    }
    rlimit descriptors{};
    const int descriptor_limit =
        getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < 1048576
            ? static_cast<int>(descriptors.rlim_cur)
            : 1048576;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        enter_cage(setup, report[1]);
        // After the user changed, which clears it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the parent died before the line above
        dup2(streams.input, 0);
        dup2(streams.output, 1);
        dup2(streams.error, 2);
        keep_only_standard_streams(descriptor_limit);
        for (const int kept : setup.kept_descriptors)
            if (kept >= 0) fcntl(kept, F_SETFD, 0);
        if (setup.environment != nullptr) {
            execve(program, argv, setup.environment);
        } else {
            execv(program, argv);
        }
        report_and_exit(report[1]);
    }
    close_streams(streams);
    close_if_open(report[1]);
    if (pid < 0) {
        close_if_open(report[0]);
        close_if_open(streams.errors_read);
        delete started;
        return Result::failed;
    }
    setpgid(pid, pid);  // also here, so that kill_process never races the child's own call
    const bool ran = read_report(report[0], listener);
    close_if_open(report[0]);
    if (!ran) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close_if_open(listener);
        close_if_open(streams.errors_read);
        delete started;
        return Result::failed;
    }
    started->id = pid;
    started->running = true;
    started->errors_read = streams.errors_read;
    if (setup.drop_to_user) started->user = setup.user;
    process = started;
    return Result::ok;
}

Result start_process(const char* program, const char* const* args, int arg_count,
                     const char* stdin_path, const char* stdout_path, const char* stderr_path,
                     Process*& process, bool capture_errors) {
    process = nullptr;
    if (arg_count < 0 || arg_count > max_process_args) return Result::failed;
    char* argv[max_process_args + 2] = {};
    argv[0] = const_cast<char*>(program);
    for (int i = 0; i < arg_count; ++i) argv[i + 1] = const_cast<char*>(args[i]);
    ChildStreams streams{};
    if (open_child_streams(stdin_path, stdout_path, stderr_path, capture_errors, streams) !=
        Result::ok)
        return Result::failed;
    int listener = -1;
    return start_child(program, argv, streams, plain_child_setup(), process, listener);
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
    if (process->cell != nullptr) return wait_cell_game(process, timeout_ms, exit_code);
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
    if (process->cell != nullptr) return stop_cell_game(process);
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
