// The agent's services on Linux: an abstract-namespace Unix socket for the pipe, POSIX
// shared memory for the control block, and a signal pair for thread suspension.
#include "platform/agent_side.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/posix/pipe_address.h"
#include "platform/posix/shared_memory.h"

namespace platform {

namespace {

bool is_host_gone(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN || error == ESHUTDOWN;
}

}  // namespace

PipeHandle open_host_pipe(const ArgChar* pipe_name) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!pipe_address(pipe_name, address, length)) return no_pipe;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return no_pipe;
    // The abstract namespace has no permissions, so a host of another user is refused here.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        close(fd);
        return no_pipe;
    }
    return fd;
}

bool write_message(PipeHandle pipe, const void* bytes, int size) {
    const auto* next = static_cast<const uint8_t*>(bytes);
    size_t left = static_cast<size_t>(size);
    while (left > 0) {
        // MSG_NOSIGNAL: a host that has closed its end must not kill us with SIGPIPE.
        const ssize_t count = send(static_cast<int>(pipe), next, left, MSG_NOSIGNAL);
        if (count >= 0) {
            next += count;
            left -= static_cast<size_t>(count);
        } else if (is_host_gone(errno)) {
            return false;
        } else if (errno != EINTR) {
            return true;  // any other failure goes unnoticed, as a failed write on Windows
        }
    }
    return true;
}

bool read_whole(PipeHandle pipe, void* buffer, int size) {
    auto* next = static_cast<uint8_t*>(buffer);
    size_t left = static_cast<size_t>(size);
    while (left > 0) {
        const ssize_t count = read(static_cast<int>(pipe), next, left);
        if (count > 0) {
            next += count;
            left -= static_cast<size_t>(count);
        } else if (count == 0 || is_host_gone(errno)) {
            return false;
        }
        // Interrupted (a suspension) or another failure: read again.
    }
    return true;
}

void narrow_name(const ArgChar* match_id, char* name, size_t capacity) {
    if (capacity == 0) return;
    size_t i = 0;
    for (; i + 1 < capacity && match_id[i] != '\0'; ++i) name[i] = match_id[i];
    name[i] = '\0';
}

ControlView map_control_block(const char* name) {
    ControlView view{-1, nullptr};
    if (name[0] == '\0') {
        void* block = mmap(nullptr, control_block_bytes, PROT_READ | PROT_WRITE,
                           MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED) view.bytes = static_cast<const volatile uint8_t*>(block);
        return view;
    }
    char path[128];
    if (std::snprintf(path, sizeof path, "/%s", name) >= static_cast<int>(sizeof path)) return view;
    int fd = -1;
    void* block = map_shared_memory(path, control_block_bytes, fd);
    if (block == nullptr) return view;
    view.mapping = fd;
    view.bytes = static_cast<const volatile uint8_t*>(block);
    return view;
}

void unmap_control_block(ControlView& view) {
    if (view.bytes != nullptr) munmap(const_cast<uint8_t*>(view.bytes), control_block_bytes);
    if (view.mapping >= 0) close(static_cast<int>(view.mapping));
    view = {-1, nullptr};
}

// Suspension by a signal pair. The main thread counts its requests before it signals, and
// the suspend handler waits until the resumptions have caught up with the suspensions: so
// a resume that arrives before the thread has stopped is never lost, and two suspensions
// merged into one pending signal still count twice. Only atomics and sigsuspend are used,
// both safe in a signal handler.
namespace {

constexpr int suspend_signal = SIGUSR1;
constexpr int resume_signal = SIGUSR2;
// Room for the waypoint search's workspace and more, plus the guard page and thread-local
// storage that glibc takes from the same allocation.
constexpr size_t decision_stack_bytes = (1u << 20) + (64u << 10);

std::atomic<uint64_t> suspend_requests{0};
std::atomic<uint64_t> resume_requests{0};
sigset_t suspended_mask;  // the decision thread's mask while it waits, resume unblocked
void (*thread_body)() = nullptr;

void on_suspend(int) {
    const int saved = errno;
    while (resume_requests.load() < suspend_requests.load()) sigsuspend(&suspended_mask);
    errno = saved;
}

void on_resume(int) {}

void* run_thread_body(void*) {
    sigset_t ours;
    sigemptyset(&ours);
    sigaddset(&ours, suspend_signal);
    sigaddset(&ours, resume_signal);
    pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
    thread_body();
    return nullptr;
}

}  // namespace

ThreadHandle start_thread(void (*body)()) {
    thread_body = body;
    struct sigaction action {};
    action.sa_flags = SA_RESTART;  // blocking reads continue after the resumption
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, suspend_signal);
    sigaddset(&action.sa_mask, resume_signal);
    action.sa_handler = on_suspend;
    sigaction(suspend_signal, &action, nullptr);
    action.sa_handler = on_resume;
    sigaction(resume_signal, &action, nullptr);

    // The pair is blocked everywhere but in the decision thread, which unblocks it first
    // thing; a suspension sent before then waits pending.
    sigset_t pair;
    sigemptyset(&pair);
    sigaddset(&pair, suspend_signal);
    sigaddset(&pair, resume_signal);
    pthread_sigmask(SIG_BLOCK, &pair, &suspended_mask);
    sigaddset(&suspended_mask, suspend_signal);
    sigdelset(&suspended_mask, resume_signal);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, decision_stack_bytes);
    pthread_t thread{};
    pthread_create(&thread, &attributes, run_thread_body, nullptr);
    pthread_attr_destroy(&attributes);
    return static_cast<ThreadHandle>(thread);
}

void suspend_thread(ThreadHandle thread) {
    suspend_requests.fetch_add(1);
    pthread_kill(static_cast<pthread_t>(thread), suspend_signal);
}

void resume_thread(ThreadHandle thread) {
    resume_requests.fetch_add(1);
    pthread_kill(static_cast<pthread_t>(thread), resume_signal);
}

void release_thread_handle(ThreadHandle thread) {
    pthread_detach(static_cast<pthread_t>(thread));
}

void sleep_1ms() {
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
}

void write_error_line(const char* utf8, const char*) {
    std::fputs(utf8, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace platform
