// A seat's agent on Windows: no sandbox, only a kill-on-close job object with the seat's
// limits (an attached seat, whose agent a person starts, has neither: any client of our own
// user is its agent). Its pipe has a second instance until the agent is accepted, so that a process
// that connects first and is turned away cannot keep the agent out: the agent opens the pipe once
// and gives up when every instance is taken. A client counts as the agent's when the system
// says its process is in the agent's job.
#include "platform/seat.h"

#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "platform/win/pipe_internal.h"
#include "platform/win/process_internal.h"

namespace platform {

namespace {

constexpr int instance_count = 2;

// Whether the client on `instance` belongs to the owner; its process id in `id` (0 when
// unknown).
bool is_owners_client(HANDLE instance, const Process* owner, int& id) {
    ULONG client_id = 0;
    id = 0;
    if (!GetNamedPipeClientProcessId(instance, &client_id)) return false;
    id = static_cast<int>(client_id);
    // Without a job (the system would not put it into one) only the owner itself counts.
    if (owner->job == nullptr) return client_id == owner->id;
    // Windows asks for the limited right only; Wine wants the full one. A client that lets
    // us have neither cannot be checked, and is turned away.
    for (const DWORD right : {PROCESS_QUERY_LIMITED_INFORMATION, PROCESS_QUERY_INFORMATION}) {
        HANDLE client = OpenProcess(right, FALSE, client_id);
        if (client == nullptr) continue;
        BOOL in_job = FALSE;
        const bool known = IsProcessInJob(client, owner->job, &in_job) != 0;
        CloseHandle(client);
        if (known) return in_job != FALSE;
    }
    return false;
}

// The user `process` runs as, its SID copied into `sid` (of `size` bytes); false when the
// system will not say.
bool process_user(HANDLE process, BYTE* sid, DWORD size) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD used = 0;
    const bool told = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &used) != 0;
    CloseHandle(token);
    return told && CopySid(size, sid, reinterpret_cast<const TOKEN_USER*>(buffer)->User.Sid);
}

// Whether the client on `instance` runs as our own user; its process id in `id` (0 when
// unknown). A client whose user cannot be read is turned away.
bool is_own_users_client(HANDLE instance, int& id) {
    ULONG client_id = 0;
    id = 0;
    if (!GetNamedPipeClientProcessId(instance, &client_id)) return false;
    id = static_cast<int>(client_id);
    BYTE ours[SECURITY_MAX_SID_SIZE];
    BYTE theirs[SECURITY_MAX_SID_SIZE];
    if (!process_user(GetCurrentProcess(), ours, sizeof ours)) return false;
    for (const DWORD right : {PROCESS_QUERY_LIMITED_INFORMATION, PROCESS_QUERY_INFORMATION}) {
        HANDLE client = OpenProcess(right, FALSE, client_id);
        if (client == nullptr) continue;
        const bool known = process_user(client, theirs, sizeof theirs);
        CloseHandle(client);
        if (known) return EqualSid(ours, theirs) != FALSE;
    }
    return false;
}

// Starts listening on `instance`. True when a client is already there (also one that has
// connected and closed again); `pending` when the wait goes on in `operation`.
bool start_listening(HANDLE instance, OVERLAPPED& operation, bool& pending, bool& broken) {
    pending = broken = false;
    ResetEvent(operation.hEvent);
    if (ConnectNamedPipe(instance, &operation)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) return true;
    pending = error == ERROR_IO_PENDING;
    broken = !pending;
    return false;
}

// Ends a pending listen: true when a client came all the same.
bool finish_listening(HANDLE instance, OVERLAPPED& operation, bool signalled) {
    DWORD unused = 0;
    if (!signalled) CancelIoEx(instance, &operation);
    return GetOverlappedResult(instance, &operation, &unused, TRUE) != 0;
}

// Turns the client on `instance` away, before a byte of it is read (the disconnect drops
// what it wrote), and lets the instance listen again at once: an agent that comes before
// our next call finds it free, even when strangers had taken every instance.
void turn_away(HANDLE instance, HANDLE event) {
    DisconnectNamedPipe(instance);
    OVERLAPPED operation{};
    operation.hEvent = event;
    bool pending = false;
    bool broken = false;
    // A listen that is cancelled leaves the instance listening; a client that comes
    // meanwhile is found on the next call.
    if (!start_listening(instance, operation, pending, broken) && pending)
        finish_listening(instance, operation, false);
}

// The client on instance `kept` is accepted: that instance becomes the pipe's only one, and
// the other goes, with whatever client it had, so that nobody else can connect.
void keep_instance(Pipe* server, int kept) {
    if (kept == 1) {
        const HANDLE handle = server->handle;
        const HANDLE event = server->event;
        server->handle = server->spare;
        server->event = server->spare_event;
        server->spare = handle;
        server->spare_event = event;
    }
    DisconnectNamedPipe(server->spare);
    CloseHandle(server->spare);
    CloseHandle(server->spare_event);
    server->spare = nullptr;
    server->spare_event = nullptr;
    server->connected = true;
}

// Listens on both instances for up to timeout_ms and keeps the first client that `welcome`
// says is ours; the others are turned away unread.
template <typename Check>
Result accept_checked(Pipe* server, int timeout_ms, int& intruder, Check welcome) {
    intruder = 0;
    if (server == nullptr) return Result::failed;
    if (server->connected) return Result::ok;
    if (server->spare == nullptr) return Result::failed;
    const HANDLE instances[instance_count] = {server->handle, server->spare};
    OVERLAPPED operations[instance_count] = {};
    operations[0].hEvent = server->event;
    operations[1].hEvent = server->spare_event;
    bool came[instance_count] = {};
    bool pending[instance_count] = {};
    bool broken[instance_count] = {};
    HANDLE waited[instance_count];
    int waited_count = 0;
    for (int i = 0; i < instance_count; ++i) {
        came[i] = start_listening(instances[i], operations[i], pending[i], broken[i]);
        if (pending[i]) waited[waited_count++] = operations[i].hEvent;
    }
    if (!came[0] && !came[1] && waited_count > 0) {
        const DWORD wait = timeout_ms == no_deadline ? INFINITE : static_cast<DWORD>(timeout_ms);
        WaitForMultipleObjects(static_cast<DWORD>(waited_count), waited, FALSE, wait);
    }
    // Every listen ends here: its OVERLAPPED is ours only for this call.
    for (int i = 0; i < instance_count; ++i) {
        if (!pending[i]) continue;
        const bool signalled = WaitForSingleObject(operations[i].hEvent, 0) == WAIT_OBJECT_0;
        came[i] = finish_listening(instances[i], operations[i], signalled);
    }
    int refused = -1;
    for (int i = 0; i < instance_count; ++i) {
        if (!came[i]) continue;
        int id = 0;
        if (welcome(instances[i], id)) {
            keep_instance(server, i);
            intruder = 0;
            return Result::ok;
        }
        turn_away(instances[i], operations[i].hEvent);
        if (refused < 0) {
            refused = i;
            intruder = id;
        }
    }
    if (refused >= 0) return Result::refused;
    return broken[0] && broken[1] ? Result::failed : Result::timeout;
}

}  // namespace

Result probe_sandbox(char* why, int size) {
    if (why != nullptr && size > 0)
        std::snprintf(why, static_cast<size_t>(size), "%s",
                      "no sandbox on Windows: agents run in a job object");
    return Result::failed;
}

// No sandbox on Windows, so never a kept one.
void close_cell(AgentCell*& cell) {
    cell = nullptr;
}

Result start_agent(const char* program, const char* match_id, const AgentCage& cage,
                   Process*& process, Pipe*& server) {
    process = nullptr;
    server = nullptr;
    if (cage.isolation != Isolation::none || cage.pipe_name == nullptr) return Result::failed;
    if (create_pipe_with_spare(cage.pipe_name, server) != Result::ok) return Result::failed;
    // Open files and file sizes have no job limit on Windows.
    const JobLimits limits{cage.limits.processes, cage.limits.memory_bytes};
    const char* args[] = {match_id};
    if (start_in_job(program, args, 1, nullptr, nullptr, nullptr, true, limits, process) !=
        Result::ok) {
        close_pipe(server);
        return Result::failed;
    }
    return Result::ok;
}

Result accept_agent(Pipe* server, Process* owner, int timeout_ms, int& intruder) {
    intruder = 0;
    if (owner == nullptr || !owner->running) return Result::failed;
    return accept_checked(server, timeout_ms, intruder, [owner](HANDLE instance, int& id) {
        return is_owners_client(instance, owner, id);
    });
}

Result make_attached_pipe(const char* pipe_name, Pipe*& server) {
    return create_pipe_with_spare(pipe_name, server);
}

Result accept_own_user(Pipe* server, int timeout_ms, int& intruder) {
    return accept_checked(server, timeout_ms, intruder, is_own_users_client);
}

bool is_sandboxed(const Process*) {
    return false;
}

}  // namespace platform
