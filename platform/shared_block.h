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

// Whether this open made the block (no process held it before).
bool created_block(SharedBlock* block);

// Removes the name now, while the block stays mapped for whoever has it (Linux: shm_unlink;
// on Windows the name goes with the last open handle anyway). A later open of the name makes
// a new block, and close_shared_block does not remove that one.
void remove_block_name(SharedBlock* block);

// Unmaps and closes the block; null afterwards. With remove_name (the creator's choice) the
// name goes at once (Linux: shm_unlink); on Windows it goes with the last open handle anyway.
void close_shared_block(SharedBlock*& block, bool remove_name);

}  // namespace platform
