#include "host/results/results_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/results/results_line.h"
#include "platform/file.h"
#include "platform/path.h"

namespace fs = std::filesystem;

bool append_result_line(const std::string& path, const GameResult& game, std::string& error) {
    std::error_code failed;
    const fs::path parent = platform::path_from_utf8(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, failed);
    std::FILE* file = platform::open_for_appending(path, error);
    if (file == nullptr) return false;
    std::string why;
    const bool written = append_whole_line(file, result_line(game) + "\n", why);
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
    // Unbuffered: a write that fails leaves nothing behind for the close to write after the cut.
    std::setvbuf(file, nullptr, _IONBF, 0);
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
