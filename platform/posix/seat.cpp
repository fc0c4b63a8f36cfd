// A seat's agent on Linux. Without a sandbox: its own process group, and a pipe that only a
// process of that group may use. With one: bubblewrap, in namespaces of its own (user, pid,
// IPC, UTS, and a network namespace made here, where the seat's pipe is the only thing to
// reach), as an unprivileged user, seeing the system's libraries, its own folder, a private
// /tmp and its control block, and nothing else. An attached seat, whose agent a person
// starts, has neither: its pipe accepts the first client of our own user.
#include "platform/seat.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/cell.h"
#include "platform/posix/cell_order.h"
#include "platform/posix/child.h"
#include "platform/posix/pipe_end.h"
#include "platform/posix/sandbox_environment.h"

namespace platform {

namespace {

constexpr const char* limits_program = "/usr/bin/prlimit";  // util-linux, in every Debian

// The program `name` on our PATH (or in /usr/bin), or empty.
std::string find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    folders += ":/usr/bin:/bin";
    size_t at = 0;
    while (at <= folders.size()) {
        const size_t end = folders.find(':', at);
        const std::string folder = folders.substr(at, end - at);
        at = end == std::string::npos ? folders.size() + 1 : end + 1;
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The user a root host runs agents as.
void unprivileged_user(uid_t& user, gid_t& group) {
    const passwd* nobody = getpwnam("nobody");
    user = nobody != nullptr ? nobody->pw_uid : 65534;
    group = nobody != nullptr ? nobody->pw_gid : 65534;
}

// The folders of the system's programs and libraries; on a merged /usr the top-level ones
// are links into it, made again inside as links.
void add_system_folders(std::vector<std::string>& args) {
    args.insert(args.end(), {"--ro-bind", "/usr", "/usr"});
    for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        std::error_code failed;
        const auto status = std::filesystem::symlink_status(top, failed);
        if (failed) continue;
        if (std::filesystem::is_symlink(status)) {
            args.insert(args.end(),
                        {"--symlink", std::filesystem::read_symlink(top, failed).string(), top});
        } else if (std::filesystem::is_directory(status)) {
            args.insert(args.end(), {"--ro-bind", top, top});
        }
    }
    // The dynamic loader's cache, and nothing else of /etc.
    args.insert(args.end(), {"--ro-bind-try", "/etc/ld.so.cache", "/etc/ld.so.cache"});
}

struct SandboxPlan {
    std::vector<std::string> args;  // bubblewrap's command line
    int folder;                     // the program's folder, opened here for --ro-bind-fd
};

// The bubblewrap command line for `program` (an absolute path) in `room`. The folder is
// handed over as a descriptor, opened by us: a root host's unprivileged sandbox user need
// not be able to walk the path to it.
bool plan_sandbox(const std::string& bwrap, const std::string& program, const SandboxRoom& room,
                  SandboxPlan& plan) {
    const std::string folder = std::filesystem::path(program).parent_path().string();
    plan.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (plan.folder < 0) return false;
    const AgentCage& cage = *room.cage;
    const AgentLimits& limits = cage.limits;
    const bool cell = room.cell_folder != nullptr;
    // A cell's warden makes each game's own /tmp: its own needs little room.
    const int64_t tmp_bytes = cell ? 65536 : private_tmp_bytes(limits);
    std::vector<std::string>& a = plan.args;
    a = {bwrap,
         "--unshare-user",
         "--unshare-pid",
         "--unshare-ipc",
         "--unshare-uts",
         "--unshare-cgroup-try",
         "--die-with-parent",
         "--new-session",
         "--cap-drop",
         "ALL"};
    // The warden's one right, over the sandbox's own namespaces only: it makes each game's.
    if (cell) a.insert(a.end(), {"--cap-add", "CAP_SYS_ADMIN"});
    add_system_folders(a);
    a.insert(a.end(), {"--proc", "/proc", "--dev", "/dev", "--size", std::to_string(tmp_bytes),
                       "--tmpfs", "/tmp", "--size", "65536", "--tmpfs", "/dev/shm"});
    if (cell) {
        a.insert(a.end(), {"--bind", room.cell_folder, cell_block_folder, "--ro-bind", room.warden,
                           cell_warden_file});
    } else if (cage.block_name != nullptr && cage.block_name[0] != '\0') {
        const std::string block = block_path(cage.block_name);
        a.insert(a.end(), {"--bind", block, block});
    }
    // The warden enters the folder for each game's agent, as the agent's user: if that user
    // may not, the seat's agent fails to start, not the sandbox.
    a.insert(a.end(), {"--ro-bind-fd", std::to_string(plan.folder), folder, "--chdir",
                       cell ? std::string("/") : folder, "--remount-ro", "/", "--"});
    if (cell) {
        a.insert(a.end(), {cell_warden_file, std::to_string(room.control), folder, program});
        return true;
    }
    // The process limit counts the sandbox's own user namespace only when set inside it,
    // where bubblewrap's own first process is one more of its user's.
    if (limits.processes > 0)
        a.insert(a.end(), {limits_program, "--nproc=" + std::to_string(limits.processes + 1)});
    a.insert(a.end(), {program, room.match_id});
    return true;
}

rlim_t limit_or_none(int64_t value) {
    return value > 0 ? static_cast<rlim_t>(value) : RLIM_INFINITY;
}

// The program's real place, links resolved: its folder is bound where it truly is. False when
// it cannot be found.
bool real_place(const char* program, std::string& absolute) {
    std::error_code failed;
    absolute = std::filesystem::canonical(program, failed).string();
    return !failed;
}

// `absolute` is the program's real place.
Result start_sandboxed(const std::string& absolute, const char* match_id, const AgentCage& cage,
                       bool with_pipe, Process*& process, Pipe*& server) {
    AgentCage own = cage;
    if (!with_pipe) own.pipe_name = nullptr;
    const SandboxRoom room{&own, match_id, nullptr, nullptr, -1};
    int listener = -1;
    const Result started = start_bubblewrap(absolute, room, process, listener);
    if (started != Result::ok || !with_pipe) return started;
    if (listener < 0 || adopt_pipe(listener, -1, server) != Result::ok) {
        kill_process(process);
        return Result::failed;
    }
    return Result::ok;
}

// Whether the connected client belongs to the owner: its user in a sandbox (only the
// sandbox's processes can reach the pipe there, in its network namespace), else its
// process group. The process id, when known, goes to `client`.
bool belongs_to(int connection, const Process* owner, int& client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    client = static_cast<int>(peer.pid);
    if (owner->sandboxed) return peer.uid == owner->user;
    return peer.pid > 0 && peer.uid == owner->user && getpgid(peer.pid) == owner->id;
}

// Whether the connected client runs as our own user; its process id goes to `client`.
bool runs_as_us(int connection, int& client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    client = static_cast<int>(peer.pid);
    return peer.uid == geteuid();
}

// Takes the next client within timeout_ms and keeps it when `welcome` says so; anyone else is
// refused, unread.
template <typename Check>
Result accept_checked(Pipe* server, int timeout_ms, int& intruder, Check welcome) {
    intruder = 0;
    if (server == nullptr) return Result::failed;
    if (server->connection >= 0) return Result::ok;
    if (server->listener < 0) return Result::failed;
    int fd = -1;
    const Result taken = take_client(server->listener, timeout_ms, fd);
    if (taken != Result::ok) return taken;
    if (!welcome(fd, intruder)) {
        close(fd);  // unread: nothing it sent reaches the game
        return Result::refused;
    }
    server->connection = fd;
    // Nobody else may connect from here on.
    close(server->listener);
    server->listener = -1;
    return Result::ok;
}

}  // namespace

uid_t sandbox_user() {
    if (geteuid() != 0) return geteuid();
    uid_t user = 0;
    gid_t group = 0;
    unprivileged_user(user, group);
    return user;
}

int64_t private_tmp_bytes(const AgentLimits& limits) {
    return limits.file_bytes > 0 ? limits.file_bytes : 64 << 20;
}

std::string block_path(const char* block_name) {
    return std::string("/dev/shm/") + block_name;
}

bool give_block_to_sandbox(const char* block_name) {
    if (geteuid() != 0) return true;
    uid_t user = 0;
    gid_t group = 0;
    unprivileged_user(user, group);
    return chown(block_path(block_name).c_str(), user, group) == 0;
}

Result start_bubblewrap(const std::string& program, const SandboxRoom& room, Process*& process,
                        int& listener) {
    process = nullptr;
    listener = -1;
    const std::string bwrap = find_program("bwrap");
    SandboxPlan plan{};
    if (bwrap.empty() || !plan_sandbox(bwrap, program, room, plan)) return Result::failed;
    const AgentCage& cage = *room.cage;
    const bool cell = room.cell_folder != nullptr;
    ChildSetup setup = plain_child_setup();
    setup.own_network = true;
    setup.drop_to_user = geteuid() == 0;
    if (setup.drop_to_user) {
        unprivileged_user(setup.user, setup.group);
    } else {
        std::snprintf(setup.uid_map, sizeof setup.uid_map, "%u %u 1", geteuid(), geteuid());
        std::snprintf(setup.gid_map, sizeof setup.gid_map, "%u %u 1", getegid(), getegid());
    }
    // A cell's warden sets each game's limits on its agent.
    if (!cell) {
        setup.memory_bytes = limit_or_none(cage.limits.memory_bytes);
        setup.open_files = limit_or_none(cage.limits.open_files);
        setup.file_bytes = limit_or_none(cage.limits.file_bytes);
    }
    setup.environment = sandbox_environment();
    setup.kept_descriptors[0] = plan.folder;
    setup.kept_descriptors[1] = cell ? room.control : -1;
    if (cage.pipe_name != nullptr &&
        !pipe_address(cage.pipe_name, setup.listen_address, setup.listen_length)) {
        close(plan.folder);
        return Result::failed;
    }
    if (!cell && cage.block_name != nullptr && cage.block_name[0] != '\0' &&
        !give_block_to_sandbox(cage.block_name)) {
        close(plan.folder);
        return Result::failed;
    }
    std::vector<char*> argv;
    for (std::string& arg : plan.args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A cell's bubblewrap and warden say nothing of a game's: should bubblewrap fail to set
    // the cell up, the agent's own sandbox fails alike and says why on the agent's stream.
    ChildStreams streams{};
    Result started =
        open_child_streams(nullptr, nullptr, cell ? "/dev/null" : nullptr, !cell, streams);
    if (started == Result::ok)
        started = start_child(argv[0], argv.data(), streams, setup, process, listener);
    close(plan.folder);
    if (started != Result::ok) return started;
    process->sandboxed = true;
    return Result::ok;
}

Result probe_sandbox(char* why, int size) {
    const auto say = [&](const char* text) {
        std::snprintf(why, static_cast<size_t>(size), "%s", text);
        return Result::failed;
    };
    if (find_program("bwrap").empty())
        return say("bubblewrap (bwrap) is not installed (Debian package bubblewrap)");
    if (access(limits_program, X_OK) != 0) return say("prlimit (util-linux) is not installed");
    // A real sandbox with nothing in it: user and network namespaces may be forbidden here.
    const AgentCage cage{Isolation::sandbox, nullptr, nullptr, {}, nullptr, nullptr};
    Process* trial = nullptr;
    Pipe* none = nullptr;
    int code = -1;
    std::string absolute;
    if (!real_place("/bin/true", absolute) ||
        start_sandboxed(absolute, "probe", cage, false, trial, none) != Result::ok)
        return say("bubblewrap could not make a sandbox here (are user namespaces allowed?)");
    const Result waited = wait_process(trial, 5000, code);
    kill_process(trial);
    if (waited != Result::ok || code != 0)
        return say("bubblewrap could not make a sandbox here (are user namespaces allowed?)");
    return Result::ok;
}

Result start_agent(const char* program, const char* match_id, const AgentCage& cage,
                   Process*& process, Pipe*& server) {
    process = nullptr;
    server = nullptr;
    if (cage.isolation == Isolation::sandbox) {
        std::string absolute;
        if (!real_place(program, absolute)) return Result::failed;
        bool served = false;
        if (cage.cell != nullptr) {
            const Result started = start_in_cell(absolute, match_id, cage, process, server, served);
            if (served) return started;
        }
        return start_sandboxed(absolute, match_id, cage, true, process, server);
    }
    if (create_pipe_server(cage.pipe_name, server) != Result::ok) return Result::failed;
    const char* args[] = {match_id};
    if (start_process(program, args, 1, nullptr, nullptr, nullptr, process, true) != Result::ok) {
        close_pipe(server);
        return Result::failed;
    }
    return Result::ok;
}

Result accept_agent(Pipe* server, Process* owner, int timeout_ms, int& intruder) {
    if (owner == nullptr) return Result::failed;
    return accept_checked(server, timeout_ms, intruder,
                          [&](int fd, int& client) { return belongs_to(fd, owner, client); });
}

Result make_attached_pipe(const char* pipe_name, Pipe*& server) {
    return create_pipe_server(pipe_name, server);
}

Result accept_own_user(Pipe* server, int timeout_ms, int& intruder) {
    return accept_checked(server, timeout_ms, intruder, runs_as_us);
}

bool is_sandboxed(const Process* process) {
    return process != nullptr && process->sandboxed;
}

}  // namespace platform
