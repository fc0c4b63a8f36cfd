// A whole seat's recorded match explained: every state it was sent, recomputed through our
// edition, as the explanation lines the replay page draws, and the commands it really sent
// checked against the recomputed ones.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tactics/editions.h"

// Trees with more nodes than this are thinned for the page. A default match draws a few
// dozen nodes per search; a boxed-in hero's 9,993 nodes would cost about 170 kB per turn.
constexpr int32_t page_tree_cap = 400;

// A seat's streams, opened by the caller, and how much of the state stream to read.
struct SeatStreams {
    std::FILE* states;
    std::FILE* commands;      // null when there is none: the commands go unchecked
    std::string states_name;  // names the state stream in what is reported
    int64_t records_to_read;  // read no further than this many records
    bool counted_by_replay;   // that number is the replay's count of states sent
};

// The bytes a seat's lines may take, earned evenly per record read: a turn may use what the
// turns before it left, and no more, so that a long stream cannot pass the page's budget.
// `budget_mb` is only named in the seat line when trees had to be thinned to stay within it.
struct SeatRoom {
    int64_t bytes;
    int64_t records;  // the records that earn them, at least 1
    int32_t budget_mb;
};

struct SeatCheck {
    bool checked = false;  // the command stream was there to compare with
    int64_t answered = 0;  // states answered
    std::vector<int32_t> differing_ticks;
};

// How far the state stream was read and what of it, if anything, could not be explained.
struct SeatReading {
    int64_t records_read = 0;
    bool held_more = false;  // the stream went on past the records to read; the rest was not read
    int32_t tree_cap = page_tree_cap;  // the fewest nodes a tree was cut to for room (0: left out)
    bool dropped = false;              // turns were lost: `problem` says how
    std::string problem;               // for a person
};

// Appends to `jsonl` the seat's explanation lines (a "seat" line, then a "turn" line per
// answered state), within `room`. The turns read before a damaged end of the stream are kept,
// with the damage reported in `reading`. False, with nothing appended, when not even the seat
// line fits.
bool explain_seat(int32_t seat, Edition edition, const SeatStreams& streams, const SeatRoom& room,
                  std::string& jsonl, SeatCheck& check, SeatReading& reading);
