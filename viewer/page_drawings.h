// The drawings agents made, thinned to keep a page within its budget: the replay's drawings
// lines (one per seat that drew, docs/replay-format.md) lose their last drawings first until
// the replay fits, and each thinned line says so.
#pragma once

#include <cstdint>
#include <string>

// How far a replay may pass its page's room and still be read, when what passes it is
// drawings to be thinned: far more than the host writes of two seats' drawings.
constexpr int64_t drawings_allowance_bytes = int64_t{8} << 20;

struct DrawingsLeftOut {
    int64_t dropped[2];  // by seat
};

// Drops the replay's drawings, the last ticks first, until the replay takes at most `most`
// bytes, and notes on each thinned line what it lost: "thinned":{"dropped":N,"budget_mb":B}.
// False, with the replay as it was, when it would not fit even without its drawings.
bool fit_drawings(std::string& replay, int64_t most, int32_t budget_mb, DrawingsLeftOut& left_out);
