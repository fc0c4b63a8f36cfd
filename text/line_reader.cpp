/*
 * Splits a file, read in 64 KiB chunks, at each '\n' and passes each line to the callback, capping
 * what one line holds.
 */
#include "text/line_reader.h"

#include <algorithm>
#include <cstring>

bool read_lines(std::FILE* file, size_t max_line,
                const std::function<bool(const std::string& line, bool ended)>& take) {
    std::string line;
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        for (size_t at = 0; at < got;) {
            const void* end = std::memchr(chunk + at, '\n', got - at);
            const size_t stop =
                end ? static_cast<size_t>(static_cast<const char*>(end) - chunk) : got;
            // These are the bytes this line may still take, never below zero: with max_line 10 and
            // 11 bytes already held, room is 0 and the rest is skipped up to the newline.
            const size_t room = max_line + 1 - std::min(line.size(), max_line + 1);
            line.append(chunk + at, std::min(stop - at, room));
            if (end == nullptr) break;
            if (!take(line, true)) return true;
            line.clear();
            at = stop + 1;
        }
    }
    if (std::ferror(file)) return false;
    if (!line.empty()) take(line, false);
    return true;
}
