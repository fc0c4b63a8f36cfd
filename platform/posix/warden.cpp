// The warden of a kept sandbox. It runs as the sandbox's user with one right kept inside the
// sandbox's own user namespace (CAP_SYS_ADMIN, which makes namespaces and mounts there and
// nowhere else), and hands the agent none of it. Each game lives in a process namespace of
// its own, nested in the sandbox's: the agent cannot see, signal or trace the warden, and when
// the game's first process ends the kernel ends everything else in it. The game's mount and
// System V IPC namespaces, and so its /tmp, /dev/shm and IPC objects, go with its last
// process. Only the network namespace is shared from game to game, and nothing of a game's
// stays in it: its sockets close with its processes.
#include "platform/posix/warden.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/posix/cell_order.h"
#include "platform/posix/descriptor_passing.h"
#include "platform/posix/pipe_end.h"
#include "platform/posix/sandbox_environment.h"

namespace platform {

namespace {

// The agent's first process, after its namespaces: the game's own first process is ours.
constexpr int processes_before_the_agent = 3;  // bubblewrap's first, the warden, the game's

bool mount_tmpfs(const char* where, int64_t bytes, unsigned long flags) {
    char options[64];
    std::snprintf(options, sizeof options, "size=%lld,mode=0755", static_cast<long long>(bytes));
    return mount("tmpfs", where, "tmpfs", MS_NOSUID | MS_NODEV | flags, options) == 0;
}

// Whether `path` is `folder` or lies in it.
bool lies_in(const char* path, const char* folder) {
    const size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

// The agent's program folder bound again, read-only, where a fresh /tmp or /dev/shm covered
// it: a program kept in /tmp stays where it was. `kept` is the folder opened before.
bool bind_folder_again(const char* folder, int kept) {
    char path[4096];
    if (std::snprintf(path, sizeof path, "%s", folder) >= static_cast<int>(sizeof path))
        return false;
    for (char* slash = std::strchr(path + 1, '/'); slash != nullptr;
         slash = std::strchr(slash + 1, '/')) {
        *slash = '\0';
        if (mkdir(path, 0755) != 0 && errno != EEXIST) return false;
        *slash = '/';
    }
    if (mkdir(path, 0755) != 0 && errno != EEXIST) return false;
    char source[64];
    std::snprintf(source, sizeof source, "/proc/self/fd/%d", kept);
    return mount(source, folder, nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
           mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV,
                 nullptr) == 0;
}

// The game's own /tmp, /dev/shm holding its control block, and /proc, in its own mount
// namespace; the cell's block folder is covered, so that the agent sees its block only where
// it looks for it.
bool make_game_room(const CellOrder& order, const char* folder) {
    // A program kept in /tmp itself has that folder, read-only, for its /tmp, as it would in a
    // sandbox of its own: there is nothing of a game's to clear there.
    const bool tmp_is_folder = std::strcmp(folder, "/tmp") == 0;
    const bool covered = (lies_in(folder, "/tmp") && !tmp_is_folder) || lies_in(folder, "/dev/shm");
    const int kept = covered ? open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    if ((covered && kept < 0) || (!tmp_is_folder && !mount_tmpfs("/tmp", order.tmp_bytes, 0)) ||
        !mount_tmpfs("/dev/shm", 65536, 0) ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0 ||
        (covered && !bind_folder_again(folder, kept)))
        return false;
    if (kept >= 0) close(kept);
    if (order.block_name[0] != '\0') {
        char inside[160];
        char source[160];
        std::snprintf(inside, sizeof inside, "/dev/shm/%s", order.block_name);
        std::snprintf(source, sizeof source, "%s/%s", cell_block_folder, order.block_name);
        const int fd = open(inside, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        close(fd);
        if (mount(source, inside, nullptr, MS_BIND, nullptr) != 0) return false;
    }
    return mount_tmpfs(cell_block_folder, 4096, MS_RDONLY | MS_NOEXEC);
}

bool set_limit(int resource, int64_t value) {
    if (value <= 0) return true;
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    return setrlimit(resource, &limit) == 0;
}

// The agent keeps no right of the warden's: no capability now or after its exec, and none to
// be gained from a program it runs.
bool drop_rights() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 &&
           syscall(SYS_capset, &header, none) == 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

// An agent whose program cannot be started there (a folder or program the sandbox's user may
// not enter or run, say) ends as it would in a sandbox of its own: with exit code 1 and the
// reason on its standard error, a fault of its seat's and not of the sandbox's.
[[noreturn]] void agent_cannot_start(int report, const char* what, const char* program) {
    char line[512];
    const int length = std::snprintf(line, sizeof line, "tamo_warden: cannot %s %s: %s\n", what,
                                     program, std::strerror(errno));
    if (length > 0) (void)!write(2, line, std::min(static_cast<size_t>(length), sizeof line - 1));
    close(report);  // the game has started, as far as the host is concerned
    _exit(1);
}

[[noreturn]] void run_agent(const CellOrder& order, int errors, int report, const char* folder,
                            const char* program) {
    const int null_device = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_device < 0 || dup2(null_device, 0) < 0 || dup2(null_device, 1) < 0 ||
        dup2(errors, 2) < 0)
        report_and_exit(report);
    close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);  // the report closes with the exec
    const int32_t processes =
        order.processes > 0 ? order.processes + processes_before_the_agent : 0;
    if (!set_limit(RLIMIT_AS, order.memory_bytes) || !set_limit(RLIMIT_NOFILE, order.open_files) ||
        !set_limit(RLIMIT_FSIZE, order.file_bytes) || !set_limit(RLIMIT_NPROC, processes) ||
        !drop_rights())
        report_and_exit(report);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(folder) != 0) agent_cannot_start(report, "enter the folder of", program);
    char match_id[sizeof order.match_id];
    std::snprintf(match_id, sizeof match_id, "%s", order.match_id);
    char* const argv[] = {const_cast<char*>(program), match_id, nullptr};
    execve(program, argv, sandbox_environment());
    agent_cannot_start(report, "run", program);
}

// The game's first process (process 1 of its namespace): makes the game's room, starts the
// agent and ends with the agent's exit code, which ends whatever else is left in the game.
[[noreturn]] void run_game(const CellOrder& order, int errors, int report, const char* folder,
                           const char* program) {
    setsid();
    if (!make_game_room(order, folder)) report_and_exit(report);
    const pid_t agent = fork();
    if (agent < 0) report_and_exit(report);
    if (agent == 0) run_agent(order, errors, report, folder, program);
    close(errors);
    close(report);
    for (;;) {
        int status = 0;
        const pid_t ended = wait(&status);
        if (ended < 0 && errno != EINTR) _exit(127);
        if (ended == agent) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
}

void say(int control, CellReportKind kind, int32_t value, int fd = -1) {
    const CellReport report{kind, value};
    send_with_descriptor(control, &report, sizeof report, fd);
}

struct Game {
    pid_t first = -1;  // the game's first process, seen from here
    int ended = -1;    // a descriptor of it that polls readable once it has ended
};

// Waits for the game's first process, and with it for everything in its namespace.
int reap(Game& game) {
    int status = 0;
    pid_t done;
    do done = waitpid(game.first, &status, 0);
    while (done < 0 && errno == EINTR);
    if (game.ended >= 0) close(game.ended);
    game = Game{};
    if (done < 0) return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void end_game(Game& game) {
    if (game.first < 0) return;
    kill(game.first, SIGKILL);
    reap(game);
}

// Makes the seat's pipe, hands its listening socket to the host and starts the game: the
// game under way in `game`, or nothing when it could not start (said to the host).
void start_game(int control, const CellOrder& order, int errors, const char* folder,
                const char* program, Game& game) {
    const int listener = listen_at(order.pipe_address, order.pipe_address_length, 4);
    if (listener < 0) {
        say(control, CellReportKind::failed, errno);
        close(errors);
        return;
    }
    say(control, CellReportKind::listening, 0, listener);
    close(listener);
    int report[2] = {-1, -1};  // closes on the agent's exec; carries errno otherwise
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, report) != 0) {
        say(control, CellReportKind::failed, errno);
        close(errors);
        return;
    }
    const long first = syscall(SYS_clone, CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWIPC | SIGCHLD,
                               nullptr, nullptr, nullptr, nullptr);
    if (first == 0) {
        close(report[0]);
        close(control);
        run_game(order, errors, report[1], folder, program);
    }
    const int error = errno;
    close(report[1]);
    close(errors);
    if (first < 0) {
        close(report[0]);
        say(control, CellReportKind::failed, error);
        return;
    }
    game.first = static_cast<pid_t>(first);
    int failure = 0;
    ssize_t got;
    do got = recv(report[0], &failure, sizeof failure, 0);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got != 0) {
        reap(game);
        say(control, CellReportKind::failed, got == sizeof failure ? failure : EPROTO);
        return;
    }
    game.ended = static_cast<int>(syscall(SYS_pidfd_open, game.first, 0));
    say(control, CellReportKind::started, 0);
}

}  // namespace

int serve_cell(int control, const char* folder, const char* program) {
    fcntl(control, F_SETFD, FD_CLOEXEC);
    prctl(PR_SET_DUMPABLE, 0);
    Game game;
    for (;;) {
        pollfd watched[2] = {{control, POLLIN, 0}, {game.ended, POLLIN, 0}};
        const int count = game.ended >= 0 ? 2 : 1;
        if (poll(watched, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (count == 2 && watched[1].revents != 0) {
            say(control, CellReportKind::ended, reap(game));
            continue;
        }
        CellOrder order{};
        int fd = -1;
        const ssize_t got = receive_with_descriptor(control, &order, sizeof order, fd);
        if (got <= 0) break;  // the host has closed the cell
        if (got != sizeof order) {
            if (fd >= 0) close(fd);
            continue;
        }
        if (order.kind == CellOrderKind::stop) {
            if (fd >= 0) close(fd);
            if (game.first >= 0) {
                kill(game.first, SIGKILL);
                say(control, CellReportKind::ended, reap(game));
            }
            continue;
        }
        end_game(game);  // the host ends a game before it starts the next
        if (fd < 0) {
            say(control, CellReportKind::failed, EBADF);
            continue;
        }
        start_game(control, order, fd, folder, program, game);
    }
    end_game(game);
    return 0;
}

}  // namespace platform
