#include "host/results/results_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "host/results/results_line.h"
#include "platform/file.h"
#include "platform/path.h"
#include "text/line_reader.h"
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
// added. A last line that reads as a whole result lacks only its end, which is written with
// the next line (`end_first`); any other is what is left of a game the results do not hold,
// and is cut off, and said so.
bool mend_last_line(std::FILE* file, const std::string& path, bool& end_first, std::string& error) {
    Ending ending;
    if (!read_ending(file, ending)) {
        error = "cannot read " + path;
        return false;
    }
    if (ending.unended == 0) return true;
    GameResult whole;
    std::string problem;
    if (ending.unended == ending.line.size() && read_result_line(ending.line, whole, problem)) {
        end_first = true;
        return true;
    }
    uint64_t length = 0;
    std::string why;
    if (!platform::file_length(file, length, why) ||
        !platform::cut_file(file, length - ending.unended, why)) {
        error = "cannot cut the line left unended in " + path + ": " + why;
        return false;
    }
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
    bool end_first = false;
    if (!mend_last_line(file, path, end_first, error)) {
        std::fclose(file);
        return false;
    }
    std::string text = end_first ? "\n" : "";
    text += result_line(game);
    text += '\n';
    std::string why;
    const bool written = append_whole_line(file, text, why);
    const bool closed = std::fclose(file) == 0;
    if (!written) {
        error = "cannot write " + path + ": " + why;
    } else if (!closed) {
        error = "cannot write " + path + ": " + std::strerror(errno);
    }
    return written && closed;
}

bool append_whole_line(std::FILE* file, const std::string& text, std::string& error) {
    uint64_t length = 0;
    if (!platform::file_length(file, length, error)) return false;
    // A stream that may have read seeks before it writes (the write still goes to the end).
    if (std::fseek(file, 0, SEEK_END) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), file) == text.size()) return true;
    error = std::strerror(errno);
    std::string cut_error;
    if (!platform::cut_file(file, length, cut_error))
        error += "; its last line is cut, as cutting it back failed: " + cut_error;
    return false;
}

int64_t read_results_file(const std::string& path, Tally& tally) {
    begin_tally_source(tally, path);
    std::string why;
    std::FILE* file = platform::open_regular_file(path, why);
    if (file == nullptr) {
        refuse_tally_source(tally, why);
        return 0;
    }
    int64_t number = 0;
    const bool read = read_lines(file, max_result_line, [&](const std::string& line, bool) {
        tally_line(tally, ++number, line);
        return true;
    });
    if (!read) refuse_tally_source(tally, std::string("cannot read: ") + std::strerror(errno));
    std::fclose(file);
    return number;
}
