// Recorded positions to play from: one (`--from REPLAY:TICK`) or a book of them
// (`--positions FILE`), and the writing of a book from a folder of replays
// (`--save-positions DIR`). A book is text: one REPLAY:TICK a line, blank lines and lines
// that begin with '#' aside, each REPLAY a path inside the book's own folder. A book comes
// from anyone: it names no file outside its folder, and every replay it names is rebuilt and
// checked line by line before anything is played.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/match/replay_position.h"

// The most positions a book may hold: each is played twice, and a pairing plays at most
// 100,000 games.
constexpr int64_t max_book_positions = 50000;

// REPLAY:TICK, split at the last ':' (so that a Windows path keeps its drive letter).
bool parse_position_spec(const std::string& text, std::string& replay, int32_t& tick);

// FILE or FILE:K-M, the K-th to the M-th position of the book (from 1, blank and comment
// lines not counted); without a range, every position.
struct BookChoice {
    std::string file;
    int64_t first = 1;
    int64_t last = 0;  // 0: to the book's end
};
bool parse_book_spec(const std::string& text, BookChoice& choice);

// One position as a book's line gives it.
struct BookEntry {
    std::string replay;  // as written, relative to the book's folder
    int32_t tick;
    int64_t line;  // of the book, from 1
};

// The book's entries in order, or false with "line N: what is wrong".
bool read_book(std::string_view text, std::vector<BookEntry>& entries, std::string& problem);

// Whether a book may name this replay: a relative path of plain names separated by '/',
// never '..', no drive, no backslash, no control character.
bool is_path_inside(const std::string& path);

// The position of --from, rebuilt from its replay.
bool load_position(const std::string& spec, std::vector<ReplayPosition>& positions,
                   std::string& problem);

// The chosen positions of a book, in its order, each replay rebuilt once whatever the number
// of its positions. False with the problem, naming the book's file and line.
bool load_book(const BookChoice& choice, std::vector<ReplayPosition>& positions,
               std::string& problem);

// `tamo_match --save-positions DIR --every N`: writes DIR/positions.txt, a book of every
// replay.jsonl found in DIR and the folders inside it, at every N-th tick after its first.
// Replays that do not check are reported and left out. The exit code: 0, or 1 when a replay
// was left out or the book could not be written.
int save_positions_command(const std::string& dir, int32_t every);
