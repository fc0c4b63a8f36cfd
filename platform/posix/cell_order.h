// Inside the Linux backend: what the host and the warden of a kept sandbox say to each other,
// one fixed record per message over a SOCK_SEQPACKET pair, descriptors alongside.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>

namespace platform {

// Where the warden finds things inside the sandbox, made there when it starts.
constexpr const char* cell_block_folder = "/run/tamo-cell";  // the host's blocks for the cell
constexpr const char* cell_warden_file = "/run/tamo-warden";

enum class CellOrderKind : char {
    start = 's',  // start an agent for a game; its standard error's write end comes along
    stop = 'k',   // end the game under way and everything in it
};

struct CellOrder {
    CellOrderKind kind;
    char match_id[128];        // the agent's one argument
    char block_name[128];      // linked into the cell's block folder by the host; empty for none
    sockaddr_un pipe_address;  // the seat's pipe, listened on in the sandbox's network
    socklen_t pipe_address_length;
    // The agent's limits; 0 leaves one unset.
    int32_t processes;
    int64_t memory_bytes;
    int32_t open_files;
    int64_t file_bytes;
    int64_t tmp_bytes;  // the size of the game's private /tmp
};

enum class CellReportKind : char {
    listening = 'l',  // the seat's pipe is made: its listening socket comes along
    started = 's',    // the agent's program runs
    failed = 'f',     // the game could not start: `value` is the errno
    ended = 'e',      // the game is over and all in it has ended: `value` is the exit code
};

struct CellReport {
    CellReportKind kind;
    int32_t value;
};

}  // namespace platform
