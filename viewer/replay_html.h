#pragma once
// Turns a recorded match (replay.jsonl) into one self-contained HTML page that plays it back
// in any current browser: the viewer's markup, style and script are built into this library,
// and the replay travels inside the page, so the file works offline and by double-click.
// A page stays within a budget: the replay and the explanations go in as base64, and what
// the replay leaves of the budget is the room the explanations are made to fit.
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/page_drawings.h"

constexpr int32_t default_page_budget_mb = 32;
// Past this a browser cannot hold the page's text as one string, so no budget may pass it.
constexpr int32_t max_page_budget_mb = 512;

constexpr int64_t page_budget_bytes(int32_t budget_mb) {
    return int64_t{budget_mb} * 1000 * 1000;
}

// How reading a file for a page went: too large means that it does not fit the budget,
// damaged that a line of it is not JSON as the tools read it (see json_lines.h).
enum class PageInput { read, too_large, unreadable, damaged };

// Reads the replay for its page. When its base64 alone would take the page past `budget_mb`,
// the agents' drawings in it are thinned, the last first, until it fits, and `left_out` (when
// given) says how many of each seat's went; refused, with a message naming the budget, when
// even that is not enough; refused too when it is not a regular file (a link, a FIFO, a
// device), and when a line of it is not JSON ("PATH:LINE: problem").
PageInput read_replay_for_page(const std::string& path, int32_t budget_mb, std::string& replay,
                               std::string& error, DrawingsLeftOut* left_out = nullptr);

// How many bytes of explanations (as text, before base64) fit beside `replay_bytes` of
// replay in a page within `budget_mb`.
int64_t room_for_explanations(int32_t budget_mb, size_t replay_bytes);

// Reads a ready explain.jsonl for a page; refused, with a message naming the budget, when it
// is larger than `room` bytes, and when it is not a regular file or a line of it is not JSON.
PageInput read_explanations_for_page(const std::string& path, int64_t room, int32_t budget_mb,
                                     std::string& explanations, std::string& error);

// Writes the page for `replay` to `html_path`. The replay goes in as it is, as the reads above
// checked it: a replay with a damaged field still gives a page, which then says what is wrong
// with it. `explanations` is explain.jsonl text to embed beside the replay (the page skips a
// line with a damaged field); empty gives the page without explanations. The page is written
// beside its place and put there when whole: a link standing at `html_path` is replaced,
// never written through. False with a message in `error` when the page cannot be written.
bool write_replay_html(std::string_view replay, const std::string& html_path,
                       std::string_view explanations, std::string& error);
