// The warden of a kept sandbox (Linux): our own small process inside a sandbox that is kept
// from one game to the next for one agent program. For each game the host orders, it makes
// the seat's pipe in the sandbox's network namespace and starts the agent in namespaces of
// the game's own (processes, mounts, System V IPC) with a fresh private /tmp and /dev/shm and
// the game's control block, so that when the game's first process ends, everything the agent
// started, wrote or created ends with it, before the next game's agent starts.
#pragma once

namespace platform {

// Serves the host's orders on `control` until the host closes it; the exit code of the
// warden. `folder` is the agent program's folder, where the agent starts.
int serve_cell(int control, const char* folder, const char* program);

}  // namespace platform
