// Threads on Linux: pthreads, suspended and resumed by a signal pair; _exit to end.
#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <new>

namespace platform {

// Shared by the starting thread and the started one: whichever lets go last frees it, so
// that a release before the new thread has read its body is safe.
struct Thread {
    pthread_t id;
    void (*body)(void*);
    void* context;
    std::atomic<int> holders;
};

// Suspension by a signal pair. The main thread counts its requests before it signals, and
// the suspend handler waits until the resumptions have caught up with the suspensions: so
// a resume that arrives before the thread has stopped is never lost, and two suspensions
// merged into one pending signal still count twice. Only atomics and sigsuspend are used,
// both safe in a signal handler; the handler gets no context, so the counters are the
// process's own.
namespace {

constexpr int suspend_signal = SIGUSR1;
constexpr int resume_signal = SIGUSR2;
// Room for the waypoint search's workspace and more, plus the guard page and thread-local
// storage that glibc takes from the same allocation.
constexpr size_t thread_stack_bytes = (1u << 20) + (64u << 10);

std::atomic<uint64_t> suspend_requests{0};
std::atomic<uint64_t> resume_requests{0};
sigset_t suspended_mask;  // the suspended thread's mask while it waits, resume unblocked

void on_suspend(int) {
    const int saved = errno;
    while (resume_requests.load() < suspend_requests.load()) sigsuspend(&suspended_mask);
    errno = saved;
}

void on_resume(int) {}

void let_go(Thread* thread) {
    if (thread->holders.fetch_sub(1) == 1) delete thread;
}

void* run_thread_body(void* start) {
    auto* thread = static_cast<Thread*>(start);
    void (*const body)(void*) = thread->body;
    void* const context = thread->context;
    let_go(thread);
    sigset_t ours;
    sigemptyset(&ours);
    sigaddset(&ours, suspend_signal);
    sigaddset(&ours, resume_signal);
    pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
    body(context);
    return nullptr;
}

}  // namespace

Result start_thread(void (*body)(void*), void* context, Thread*& thread) {
    thread = new (std::nothrow) Thread{{}, body, context, {2}};
    if (thread == nullptr) return Result::failed;
    struct sigaction action {};
    action.sa_flags = SA_RESTART;  // blocking reads continue after the resumption
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, suspend_signal);
    sigaddset(&action.sa_mask, resume_signal);
    action.sa_handler = on_suspend;
    sigaction(suspend_signal, &action, nullptr);
    action.sa_handler = on_resume;
    sigaction(resume_signal, &action, nullptr);

    // The pair is blocked everywhere but in the started thread, which unblocks it first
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
    pthread_attr_setstacksize(&attributes, thread_stack_bytes);
    const int started = pthread_create(&thread->id, &attributes, run_thread_body, thread);
    pthread_attr_destroy(&attributes);
    if (started == 0) return Result::ok;
    delete thread;
    thread = nullptr;
    return Result::failed;
}

void suspend_thread(Thread* thread) {
    suspend_requests.fetch_add(1);
    pthread_kill(thread->id, suspend_signal);
}

void resume_thread(Thread* thread) {
    resume_requests.fetch_add(1);
    pthread_kill(thread->id, resume_signal);
}

void release_thread(Thread*& thread) {
    if (thread == nullptr) return;
    pthread_detach(thread->id);
    let_go(thread);
    thread = nullptr;
}

void end_process_now(int exit_code) {
    _exit(exit_code);
}

}  // namespace platform
