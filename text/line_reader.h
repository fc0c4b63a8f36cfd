// The lines of a file from elsewhere, read a piece at a time, so that a file of any length
// costs one line of memory: a line longer than the reader's limit is kept only as far as
// shows it is too long.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Calls `take` with each line, without its '\n', kept up to `max_line` + 1 bytes, and
// `ended` false only for a last line that the file stops in the middle of; stops early when
// `take` returns false. False when the file could not be read.
bool read_lines(std::FILE* file, size_t max_line,
                const std::function<bool(const std::string& line, bool ended)>& take);
