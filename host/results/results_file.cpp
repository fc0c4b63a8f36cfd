#include "host/results/results_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "host/results/results_line.h"
#include "platform/file.h"
#include "platform/path.h"
#include "text/terminal_text.h"

namespace fs = std::filesystem;

namespace {

// How a file ends: the bytes after its last line end, counted, and kept while they could
// still be a result line.
struct Ending {
    uint64_t unended = 0;
    std::string line;
};

// Reads back from the end, further each time, until a line end or the file's start.
bool read_ending(std::FILE* file, Ending& ending) {
    for (long back = 1 << 14;; back *= 4) {
        const bool from_start = std::fseek(file, -back, SEEK_END) != 0;
        if (from_start && std::fseek(file, 0, SEEK_SET) != 0) return false;
        ending = {};
        bool ended = false;
        char chunk[1 << 14];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            for (size_t at = 0; at < got; ++at) {
                if (chunk[at] == '\n') {
                    ended = true;
                    ending = {};
                    continue;
                }
                ++ending.unended;
                if (ending.line.size() <= max_result_line) ending.line += chunk[at];
            }
        }
        if (std::ferror(file)) return false;
        if (ended || from_start) return true;
        if (back > std::numeric_limits<long>::max() / 4) return false;
    }
}

// A run killed while it wrote a line leaves the line without its end, and the next line
// would be glued to it: both lost to every reader. So the file is mended before a line is
// added. A last line that reads as a whole result lacks only its end, which is added; any
// other is what is left of a game the results do not hold, and is cut off, and said so.
bool mend_last_line(std::FILE* file, const std::string& path, std::string& error) {
    Ending ending;
    if (!read_ending(file, ending)) {
        error = "cannot read " + path;
        return false;
    }
    if (ending.unended == 0) return true;
    GameResult whole;
    std::string problem;
    if (ending.unended == ending.line.size() && read_result_line(ending.line, whole, problem)) {
        if (std::fseek(file, 0, SEEK_END) == 0 && std::fputc('\n', file) != EOF) return true;
        error = "cannot write " + path;
        return false;
    }
    if (!platform::cut_file_end(file, ending.unended, path, error)) return false;
    std::fprintf(stderr,
                 "tamo_match: %s ended in a line cut short (%llu bytes without a line end, "
                 "from a run stopped while it wrote): removed it\n",
                 terminal_text(path).c_str(), static_cast<unsigned long long>(ending.unended));
    return true;
}

}  // namespace

bool append_result_line(const std::string& path, const GameResult& game, std::string& error) {
    std::error_code failed;
    const fs::path parent = platform::path_from_utf8(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, failed);
    std::FILE* file = platform::open_for_appending(path, error);
    if (file == nullptr) return false;
    if (!mend_last_line(file, path, error)) {
        std::fclose(file);
        return false;
    }
    const std::string line = result_line(game) + "\n";
    // A stream that has read seeks before it writes.
    const bool written = std::fseek(file, 0, SEEK_END) == 0 &&
                         std::fwrite(line.data(), 1, line.size(), file) == line.size() &&
                         std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) error = "cannot write " + path;
    return written && closed;
}

int64_t read_results_file(const std::string& path, Tally& tally) {
    begin_tally_source(tally, path);
    std::string why;
    std::FILE* file = platform::open_regular_file(path, why);
    if (file == nullptr) {
        refuse_tally_source(tally, why);
        return 0;
    }
    // A line longer than a result may be is kept only as far as shows it is too long.
    std::string line;
    int64_t number = 0;
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        for (size_t at = 0; at < got;) {
            const void* end = std::memchr(chunk + at, '\n', got - at);
            const size_t stop =
                end ? static_cast<size_t>(static_cast<const char*>(end) - chunk) : got;
            const size_t room = max_result_line + 1 - std::min(line.size(), max_result_line + 1);
            line.append(chunk + at, std::min(stop - at, room));
            if (end == nullptr) break;
            tally_line(tally, ++number, line);
            line.clear();
            at = stop + 1;
        }
    }
    if (std::ferror(file)) {
        refuse_tally_source(tally, std::string("cannot read: ") + std::strerror(errno));
    } else if (!line.empty()) {
        tally_line(tally, ++number, line);
    }
    std::fclose(file);
    return number;
}
