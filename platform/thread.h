// A thread that the starting thread suspends and resumes. A suspension stops it at whatever
// instruction it has reached; blocking reads continue after the resumption. The body must
// take no lock that the suspending thread may need.
#pragma once

#include "platform/result.h"

namespace platform {

struct Thread;  // defined by each backend

// Runs body(context) on a new thread; failed (and a null handle) when it could not start.
Result start_thread(void (*body)(void*), void* context, Thread*& thread);
// Returns once the thread has stopped (Windows; on Linux it stops at its next instruction).
void suspend_thread(Thread* thread);
void resume_thread(Thread* thread);
// Lets the thread run on unobserved and frees the handle; null afterwards.
void release_thread(Thread*& thread);

// Ends the whole process with `exit_code` at once. None of the ordinary exit's cleanup runs
// (exit handlers, stream flushes, the libraries' farewells): it may wait for a lock that
// another thread, ended wherever it stood, holds for ever. Other threads are best suspended
// first: ended while running, one may still leave the system's own locks held (Wine).
[[noreturn]] void end_process_now(int exit_code);

}  // namespace platform
