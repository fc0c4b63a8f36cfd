// A whole seat's recorded match explained: every state it was sent, recomputed through our
// edition, as the explanation lines the replay page draws, and the commands it really sent
// checked against the recomputed ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tactics/editions.h"

// Trees with more nodes than this are thinned for the page. A default match draws a few
// dozen nodes per search; a boxed-in hero's 9,993 nodes would cost about 170 kB per turn.
constexpr int32_t page_tree_cap = 400;

struct SeatCheck {
    bool checked = false;  // the command stream was there to compare with
    int64_t answered = 0;  // states answered
    std::vector<int32_t> differing_ticks;
};

// Appends to `jsonl` the seat's explanation lines (a "seat" line, then a "turn" line per
// answered state). The command stream is optional: when it cannot be opened the commands go
// unchecked. False, with a message for a person, when the state stream cannot be read.
bool explain_seat(int32_t seat, Edition edition, const std::string& states_path,
                  const std::string& commands_path, std::string& jsonl, SeatCheck& check,
                  std::string& error);
