// A named block of shared memory, mapped read-write by every process that opens it.
#pragma once

#include <cstdint>

#include "platform/result.h"

namespace platform {

struct SharedBlock;  // defined by each backend

// Creates the block `name` of `size` bytes, or opens the existing one, and maps it. A new
// block is zero-filled; an empty name gives a private one.
Result open_shared_block(const char* name, int size, SharedBlock*& block);
volatile uint8_t* block_bytes(SharedBlock* block);

// Unmaps and closes the block; null afterwards. With remove_name (the creator's choice) the
// name goes at once (Linux: shm_unlink); on Windows it goes with the last open handle anyway.
void close_shared_block(SharedBlock*& block, bool remove_name);

}  // namespace platform
