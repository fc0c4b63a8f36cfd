// Threads on Windows: CreateThread, SuspendThread and ResumeThread; TerminateProcess to end.
#include "platform/thread.h"

#include <windows.h>

#include <atomic>
#include <new>

namespace platform {

// Shared by the starting thread and the started one: whichever lets go last frees it, so
// that a release before the new thread has read its body is safe.
struct Thread {
    HANDLE handle;
    void (*body)(void*);
    void* context;
    std::atomic<int> holders;
};

namespace {

void let_go(Thread* thread) {
    if (thread->holders.fetch_sub(1) == 1) delete thread;
}

DWORD WINAPI run_thread_body(LPVOID start) {
    auto* thread = static_cast<Thread*>(start);
    void (*const body)(void*) = thread->body;
    void* const context = thread->context;
    let_go(thread);
    body(context);
    return 0;
}

}  // namespace

Result start_thread(void (*body)(void*), void* context, Thread*& thread) {
    thread = new (std::nothrow) Thread{nullptr, body, context, {2}};
    if (thread == nullptr) return Result::failed;
    // Stack size 0: the program's default, set at link time.
    thread->handle = CreateThread(nullptr, 0, run_thread_body, thread, 0, nullptr);
    if (thread->handle != nullptr) return Result::ok;
    delete thread;
    thread = nullptr;
    return Result::failed;
}

void suspend_thread(Thread* thread) {
    SuspendThread(thread->handle);
    // SuspendThread only asks; reading the context waits until the thread has stopped.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread->handle, &context);
}

void resume_thread(Thread* thread) {
    ResumeThread(thread->handle);
}

void release_thread(Thread*& thread) {
    if (thread == nullptr) return;
    CloseHandle(thread->handle);
    let_go(thread);
    thread = nullptr;
}

void end_process_now(int exit_code) {
    // Unlike ExitProcess, no DLL is told: the detach runs under the loader lock and may wait
    // for a lock of a thread that has already been ended.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
    ExitProcess(static_cast<UINT>(exit_code));  // only if the termination was refused
}

}  // namespace platform
