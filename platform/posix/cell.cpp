// A kept sandbox seen from the host: bubblewrap started once around our warden, told over a
// socket to start each game's agent and to end it. Each game's control block reaches the
// sandbox through a folder of the cell's own in /dev/shm, linked there only while the game's
// agent is being started.
#include "platform/posix/cell.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/posix/cell_order.h"
#include "platform/posix/descriptor_passing.h"
#include "platform/posix/pipe_end.h"

namespace platform {

struct AgentCell {
    std::string program;  // the agent program it serves, an absolute path
    std::string folder;   // its block folder, /dev/shm/tamo-cell-...
    Process* keeper;      // bubblewrap, and in it the warden
    int control;          // our end of the warden's socket
    bool broken;          // the warden no longer answers as it should
    int64_t games;        // games started in it
    bool unusable;        // it failed before its first game: not tried again for its program
};

namespace {

// How long the warden may take to start or end a game before the cell is given up.
constexpr int warden_answer_ms = 10000;

std::string new_cell_folder() {
    std::random_device entropy;
    char name[96];
    std::snprintf(name, sizeof name, "/dev/shm/tamo-cell-%d-%08x%08x", getpid(), entropy(),
                  entropy());
    return name;
}

// The next report of the warden within timeout_ms, with the descriptor that came with it:
// false when none came, the warden has gone or said something else.
bool next_report(AgentCell* cell, int timeout_ms, CellReport& report, int& fd) {
    fd = -1;
    pollfd waiting{cell->control, POLLIN, 0};
    int ready;
    do ready = poll(&waiting, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    const ssize_t got = receive_with_descriptor(cell->control, &report, sizeof report, fd);
    if (got == sizeof report) return true;
    if (fd >= 0) close(fd);
    fd = -1;
    cell->broken = true;
    return false;
}

Result open_cell(const std::string& program, const char* warden, const AgentCage& cage,
                 AgentCell*& cell) {
    cell = new (std::nothrow) AgentCell{program, new_cell_folder(), nullptr, -1, false, 0, false};
    if (cell == nullptr) return Result::failed;
    int ends[2] = {-1, -1};
    // Only the sandbox's user walks the folder, to bind a block it finds there.
    const bool made = mkdir(cell->folder.c_str(), 0700) == 0 &&
                      (geteuid() != 0 ||
                       chown(cell->folder.c_str(), sandbox_user(), static_cast<gid_t>(-1)) == 0) &&
                      socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0;
    if (made) {
        cell->control = ends[0];
        // Each game's pipe and block come with the game's order.
        AgentCage for_cell = cage;
        for_cell.pipe_name = nullptr;
        for_cell.block_name = nullptr;
        const SandboxRoom room{&for_cell, nullptr, cell->folder.c_str(), warden, ends[1]};
        int listener = -1;
        if (start_bubblewrap(program, room, cell->keeper, listener) == Result::ok) {
            close(ends[1]);
            return Result::ok;
        }
        close(ends[1]);
    }
    close_cell(cell);
    return Result::failed;
}

// The block as the host made it, linked into the cell's folder under its own name.
std::string block_link(const AgentCell* cell, const char* block_name) {
    return cell->folder + "/" + block_name;
}

Result order_game(AgentCell* cell, const char* match_id, const AgentCage& cage, Process*& process,
                  Pipe*& server) {
    CellOrder order{};
    order.kind = CellOrderKind::start;
    const bool has_block = cage.block_name != nullptr && cage.block_name[0] != '\0';
    if (std::snprintf(order.match_id, sizeof order.match_id, "%s", match_id) >=
            static_cast<int>(sizeof order.match_id) ||
        std::snprintf(order.block_name, sizeof order.block_name, "%s",
                      has_block ? cage.block_name : "") >=
            static_cast<int>(sizeof order.block_name) ||
        !pipe_address(cage.pipe_name, order.pipe_address, order.pipe_address_length))
        return Result::failed;
    const AgentLimits& limits = cage.limits;
    order.processes = limits.processes;
    order.memory_bytes = limits.memory_bytes;
    order.open_files = limits.open_files;
    order.file_bytes = limits.file_bytes;
    order.tmp_bytes = private_tmp_bytes(limits);
    if (has_block &&
        (!give_block_to_sandbox(cage.block_name) ||
         link(block_path(cage.block_name).c_str(), block_link(cell, cage.block_name).c_str()) != 0))
        return Result::failed;
    int errors[2] = {-1, -1};  // the agent's standard error: we read [0]
    Result result = Result::failed;
    int listener = -1;
    if (pipe2(errors, O_CLOEXEC) == 0) {
        fcntl(errors[0], F_SETFL, O_NONBLOCK);
        const bool sent = send_with_descriptor(cell->control, &order, sizeof order, errors[1]);
        close(errors[1]);
        CellReport report{};
        int fd = -1;
        while (sent && next_report(cell, warden_answer_ms, report, fd)) {
            if (report.kind == CellReportKind::listening && fd >= 0 && listener < 0) {
                listener = fd;
                continue;
            }
            if (fd >= 0) close(fd);
            if (report.kind == CellReportKind::started && listener >= 0) result = Result::ok;
            // A game of before whose end we missed is no answer to this order.
            if (report.kind == CellReportKind::ended) continue;
            break;
        }
        if (result != Result::ok && report.kind != CellReportKind::failed) cell->broken = true;
    }
    // Bound inside the game by now, or never to be.
    if (has_block) unlink(block_link(cell, cage.block_name).c_str());
    if (result == Result::ok) {
        process = new (std::nothrow) Process{-1, true, 0, errors[0], true, sandbox_user(), cell};
        if (process != nullptr && adopt_pipe(listener, -1, server) == Result::ok) return result;
        listener = -1;  // adopt_pipe closed it
        if (process != nullptr) kill_process(process);
        errors[0] = -1;
        result = Result::failed;
    }
    if (listener >= 0) close(listener);
    if (errors[0] >= 0) close(errors[0]);
    return result;
}

}  // namespace

Result start_in_cell(const std::string& program, const char* match_id, const AgentCage& cage,
                     Process*& process, Pipe*& server, bool& served) {
    process = nullptr;
    server = nullptr;
    served = false;
    AgentCell*& cell = *cage.cell;
    if (cell != nullptr && cell->program != program) close_cell(cell);
    if (cell != nullptr && cell->unusable) return Result::failed;
    // A cell that has failed since its last game is made again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (cell != nullptr && cell->broken) close_cell(cell);
        if (cell == nullptr && open_cell(program, cage.warden, cage, cell) != Result::ok)
            return Result::failed;
        const Result started = order_game(cell, match_id, cage, process, server);
        if (started == Result::ok) ++cell->games;
        if (started == Result::ok || !cell->broken) {
            served = true;
            return started;
        }
        if (cell->games == 0) {
            cell->unusable = true;
            return Result::failed;
        }
    }
    return Result::failed;
}

Result wait_cell_game(Process* process, int timeout_ms, int& exit_code) {
    AgentCell* cell = process->cell;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    while (process->running) {
        CellReport report{};
        int fd = -1;
        if (next_report(cell, remaining_ms(deadline), report, fd)) {
            if (fd >= 0) close(fd);
            if (report.kind != CellReportKind::ended) continue;
            process->running = false;
            process->exit_code = report.value;
        } else if (cell->broken) {
            // The warden has gone, and the whole sandbox with it.
            process->running = false;
            process->exit_code = 128 + SIGKILL;
        } else if (remaining_ms(deadline) == 0) {
            return Result::timeout;
        }
    }
    exit_code = process->exit_code;
    return Result::ok;
}

Result stop_cell_game(Process* process) {
    if (!process->running) return Result::ok;
    AgentCell* cell = process->cell;
    const CellOrder order{CellOrderKind::stop, {}, {}, {}, 0, 0, 0, 0, 0, 0};
    int code = 0;
    if (!send_with_descriptor(cell->control, &order, sizeof order, -1) ||
        wait_cell_game(process, warden_answer_ms, code) != Result::ok) {
        // A warden that does not end the game is ended, and the sandbox with it.
        cell->broken = true;
        stop_process(cell->keeper);
        process->running = false;
        process->exit_code = 128 + SIGKILL;
    }
    return Result::ok;
}

void close_cell(AgentCell*& cell) {
    if (cell == nullptr) return;
    // Without its socket the warden ends the game under way and itself, and bubblewrap then.
    if (cell->control >= 0) close(cell->control);
    int code = 0;
    if (cell->keeper != nullptr && wait_process(cell->keeper, 1000, code) != Result::ok)
        stop_process(cell->keeper);
    kill_process(cell->keeper);
    std::error_code ignored;
    std::filesystem::remove_all(cell->folder, ignored);
    delete cell;
    cell = nullptr;
}

}  // namespace platform
