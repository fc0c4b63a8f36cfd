// What the shards' checks found, as lines for a person under the tally's tables and as one
// JSON object for tools.
#pragma once

#include <string>

#include "host/event/shard_checks.h"

// The checks made, then each file that stands out and what to do about it, or that none does;
// the files too small to test.
std::string shard_text(const ShardChecks& checks);

// Every file's counts, p-values and flags, and the files flagged.
void write_shards_json(std::string& into, const ShardChecks& checks);
