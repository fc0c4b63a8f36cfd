// The lasting record of a series: a file of result lines, one appended as each game ends,
// and the reading back of such files, which may come from anyone, into a tally.
#pragma once

#include <cstdio>
#include <string>

#include "host/results/game_result.h"
#include "host/results/tally.h"

// Appends the game's line and flushes it, making the file's folder when it is missing: an
// interrupted run keeps every game it finished. A last line left without its end by a run
// stopped while it wrote is mended first: ended when it is a whole result, else cut off (and
// said so on standard error). Only a regular file is appended to (a link planted at the path
// is not followed). The line goes in whole or not at all (see append_whole_line). False with a
// message for a person that names the path.
bool append_result_line(const std::string& path, const GameResult& game, std::string& error);

// Writes `text` at the end of a file opened with platform::open_for_appending (unbuffered), all
// of it or none: when a write fails part way (the disk full, a quota, an I/O error) the file is
// cut back to the length it had, so that a file of whole lines still ends in a whole line.
// False with the system's words, and with what is left when even the cut failed.
bool append_whole_line(std::FILE* file, const std::string& text, std::string& error);

// Reads the file at `path` into the tally line by line, holding at most one line: a file
// of any length costs no more than its games. A file that is not a regular one (a folder, a
// link, a FIFO, a device) is refused by name. Returns how many lines the file has.
int64_t read_results_file(const std::string& path, Tally& tally);
