// The host's end on Linux: the agent's "pipe" is a Unix stream socket in the abstract
// namespace, the control block is POSIX shared memory, agents run in their own process group.
#include "platform/host_side.h"
#include "platform/deadline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "platform/posix/pipe_address.h"
#include "platform/posix/shared_memory.h"

namespace platform {

namespace {

// Always leaves the field at -1, so a second close of the same field does nothing.
void close_if_open(intptr_t& fd) {
    if (fd >= 0) close(static_cast<int>(fd));
    fd = -1;
}

}  // namespace

// The socket name is pipe_name_prefix, the match id and a trailing backslash, bound and listened
// on with a backlog of one; only the listener is set here. snprintf returns the untruncated
// length, so 128 or more means the name did not fit, and an empty id is refused too.
bool create_host_pipe(const char* match_id, HostPipe& pipe) {
    pipe = {-1, -1, -1};
    char name[128];
    const int written = std::snprintf(name, sizeof name, "%s%s\\", pipe_name_prefix, match_id);
    if (match_id[0] == '\0' || written >= static_cast<int>(sizeof name)) return false;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!pipe_address(name, address, length)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return false;
    }
    pipe.listener = fd;
    return true;
}

// Returns at once when already connected. Otherwise it polls the listener until the deadline and
// keeps the first accepted connection whose peer uid is our effective uid; others are closed and
// waiting goes on.
bool accept_agent(HostPipe& pipe, int timeout_ms) {
    if (pipe.connection >= 0) return true;
    if (pipe.listener < 0) return false;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        pollfd waiting{static_cast<int>(pipe.listener), POLLIN, 0};
        const int ready = poll(&waiting, 1, remaining_ms(deadline));
        // A signal restarts the poll with the time that is left; ready 0 means the deadline
        // passed.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const int fd = accept4(static_cast<int>(pipe.listener), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // A failed accept is retried only while time remains.
            if (remaining_ms(deadline) == 0) return false;
            continue;
        }
        // The abstract namespace has no permissions: only an agent of our own user counts.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid()) {
            pipe.connection = fd;
            // Like a one-instance Windows pipe: a second client of this id finds nothing.
            close_if_open(pipe.listener);
            return true;
        }
        close(fd);
    }
}

// Returns the bytes read (at most size) and 0 when nothing came before the deadline. It returns -1
// when not connected, on a poll error or once the agent has closed its end.
int read_some(HostPipe& pipe, void* buffer, int size, int timeout_ms) {
    if (pipe.connection < 0) return -1;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        pollfd waiting{static_cast<int>(pipe.connection), POLLIN, 0};
        const int ready = poll(&waiting, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return -1;
        if (ready == 0) return 0;
        const ssize_t count = recv(static_cast<int>(pipe.connection), buffer,
                                   static_cast<size_t>(size), MSG_DONTWAIT);
        if (count > 0) return static_cast<int>(count);
        if (count == 0) return -1;  // the agent closed its end
        // EAGAIN after a ready poll loops back to poll with the remaining time.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    }
}

// Sends every byte before the deadline in as many nonblocking sends as the socket takes, waiting
// for POLLOUT whenever it is full. false on a timeout, on no connection or on any other error; by
// then some bytes may already have gone.
bool write_all(HostPipe& pipe, const void* bytes, int size, int timeout_ms) {
    if (pipe.connection < 0) return false;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    const auto* next = static_cast<const uint8_t*>(bytes);
    int left = size;
    while (left > 0) {
        // MSG_NOSIGNAL: an agent that has gone must not take the host down with SIGPIPE.
        const ssize_t count = send(static_cast<int>(pipe.connection), next,
                                   static_cast<size_t>(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            next += count;
            left -= static_cast<int>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{static_cast<int>(pipe.connection), POLLOUT, 0};
            const int wait = remaining_ms(deadline);
            // No time left, or a poll that times out, ends the write; a poll error goes back to
            // sending.
            if (wait == 0 || poll(&waiting, 1, wait) == 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

void close_host_pipe(HostPipe& pipe) {
    close_if_open(pipe.connection);
    close_if_open(pipe.listener);
}

// The shared-memory name gets a leading slash: "m1" becomes "/m1" with 3 written. An empty name
// writes only 1 and is refused, as is one that does not fit block.name.
bool create_control_block(const char* name, SharedBlock& block) {
    block = {-1, nullptr, {}};
    const int written = std::snprintf(block.name, sizeof block.name, "/%s", name);
    if (written <= 1 || written >= static_cast<int>(sizeof block.name)) return false;
    int fd = -1;
    void* view = map_shared_memory(block.name, control_block_size, fd);
    if (view == nullptr) return false;
    block.handle = fd;
    block.bytes = static_cast<volatile uint8_t*>(view);
    // A block left behind by an earlier run may still hold its 'E'.
    block.bytes[0] = 0;
    return true;
}

// Unmaps, closes and removes the name. Clearing bytes and name makes a second call harmless.
void close_control_block(SharedBlock& block) {
    if (block.bytes != nullptr) munmap(const_cast<uint8_t*>(block.bytes), control_block_size);
    close_if_open(block.handle);
    if (block.name[0] != '\0') shm_unlink(block.name);
    block.bytes = nullptr;
    block.name[0] = '\0';
}

// Starts program with up to 8 arguments in its own process group. stdin is /dev/null, stdout goes
// to stdout_path or /dev/null, and stderr goes to stderr_path or a copy of ours. It returns true
// only once exec has succeeded.
bool start_child_args(const char* program, const char* const* args, int arg_count,
                      const char* stderr_path, ChildProcess& child, const char* stdout_path) {
    child = {-1, -1, -1, false};
    constexpr int max_args = 8;
    if (arg_count < 0 || arg_count > max_args) return false;
    // Program, up to 8 arguments and a null end: zero-initialised, so the slot after the last
    // argument is null.
    char* argv[max_args + 2] = {};
    argv[0] = const_cast<char*>(program);
    for (int i = 0; i < arg_count; ++i) argv[i + 1] = const_cast<char*>(args[i]);

    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed, since the host may run other threads.
    const int error_fd = stderr_path != nullptr
                             ? open(stderr_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                             : fcntl(2, F_DUPFD_CLOEXEC, 3);
    // Both paths are created or truncated with mode 0600.
    const int output_fd = stdout_path != nullptr
                              ? open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                              : open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int input_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int exec_report[2] = {-1, -1};  // closes on a successful exec; carries errno otherwise
    const bool ready =
        error_fd >= 0 && output_fd >= 0 && input_fd >= 0 && pipe2(exec_report, O_CLOEXEC) == 0;
    // Taken before fork so that the child can tell, after setting its death signal, whether it has
    // already been reparented.
    const pid_t parent = getpid();
    const pid_t pid = ready ? fork() : -1;
    if (pid == 0) {
        // The group is made in the child too, so it exists before exec whichever call runs first.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the host died before the line above
        // dup2 clears close-on-exec on 0-2 only; the originals and the report pipe close at exec.
        dup2(input_fd, 0);
        dup2(output_fd, 1);
        dup2(error_fd, 2);
        execv(program, argv);
        const int error = errno;
        (void)!write(exec_report[1], &error, sizeof error);
        _exit(127);
    }
    // The parent drops its copy of the write end, so the read below ends at exec or at the child's
    // exit.
    for (int fd : {error_fd, output_fd, input_fd, exec_report[1]})
        if (fd >= 0) close(fd);
    if (pid < 0) {
        if (exec_report[0] >= 0) close(exec_report[0]);
        return false;
    }
    setpgid(pid, pid);  // also here, so that kill_child never races the child's own call
    int error = 0;
    ssize_t got;
    // 0 bytes means exec succeeded; an errno means the child failed and exits 127, and it is
    // reaped below.
    do got = read(exec_report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(exec_report[0]);
    if (got > 0) {
        waitpid(pid, nullptr, 0);
        return false;
    }
    child.id = pid;
    child.running = true;
    return true;
}

// Checks with WNOHANG every millisecond until the child is reaped or the deadline passes. The code
// is the exit status, or 128 plus the signal, e.g. 137 after SIGKILL. A waitpid error other than
// EINTR counts as ended, with no code.
bool wait_child(ChildProcess& child, int timeout_ms, int* exit_code) {
    if (!child.running) return true;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(static_cast<pid_t>(child.id), &status, WNOHANG);
        if (done == static_cast<pid_t>(child.id)) {
            child.running = false;
            if (exit_code != nullptr)
                *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (done < 0 && errno != EINTR) {
            child.running = false;
            return true;
        }
        if (remaining_ms(deadline) == 0) return false;
        sleep_ms(1);
    }
}

// SIGKILL goes to the group and to the child itself, then the child is reaped, retrying on EINTR.
void kill_child(ChildProcess& child) {
    if (!child.running) return;
    // The child's own group: the agent and whatever it started, nothing else of ours.
    kill(-static_cast<pid_t>(child.id), SIGKILL);
    kill(static_cast<pid_t>(child.id), SIGKILL);
    while (waitpid(static_cast<pid_t>(child.id), nullptr, 0) < 0 && errno == EINTR) {
    }
    child.running = false;
}

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Resumes with the time left after each signal, so the whole pause elapses.
void sleep_ms(int milliseconds) {
    timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int current_process_id() {
    return static_cast<int>(getpid());
}

}  // namespace platform
