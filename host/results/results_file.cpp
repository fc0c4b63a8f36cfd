#include "host/results/results_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/results/results_line.h"
#include "platform/file.h"
#include "platform/path.h"
#include "text/line_reader.h"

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
    int64_t number = 0;
    const bool read = read_lines(file, max_result_line, [&](const std::string& line, bool) {
        tally_line(tally, ++number, line);
        return true;
    });
    if (!read) refuse_tally_source(tally, std::string("cannot read: ") + std::strerror(errno));
    std::fclose(file);
    return number;
}
