/*
 * Appends one result line per finished game to a text file, and reads such files back.
 * read_results_files loads each file whole into a ResultsSource. read_results_lines then splits
 * one source into lines and parses each with read_result_line, keeping every refused line together
 * with its name:line place.
 */
#include "host/match/results_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/match/results_line.h"

namespace fs = std::filesystem;

bool append_result_line(const std::string& path, const GameResult& game, std::string& error) {
    std::error_code failed;
    const fs::path parent = fs::path(path).parent_path();
    // An error from making the folder is ignored here; a folder that could not be made surfaces as
    // the fopen failure just below.
    if (!parent.empty()) fs::create_directories(parent, failed);
    // Opens for appending in binary mode, so earlier games stay and the line end is written
    // exactly as given.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    const std::string line = result_line(game) + "\n";
    const bool written =
        std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) error = "cannot write " + path;
    return written && closed;
}

std::vector<ResultsSource> read_results_files(const std::vector<std::string>& paths,
                                              std::vector<std::string>& problems) {
    std::vector<ResultsSource> sources;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Tests the input stream, not text: a file that cannot be opened fails here, while an
        // empty but readable file passes and yields a source with empty text.
        if (!in) {
            problems.push_back(path + ": cannot read");
            continue;
        }
        sources.push_back(ResultsSource{path, text.str()});
    }
    return sources;
}

std::vector<ResultsFileLine> read_results_lines(const ResultsSource& source) {
    std::vector<ResultsFileLine> lines;
    int number = 0;
    // Blank lines are still counted, so places match the file's own line numbers. A last line
    // without '\n' is still read, and a trailing '\n' adds no extra line. For example, "a\n\nb"
    // gives name:1 and name:3.
    for (size_t at = 0; at < source.text.size();) {
        size_t end = source.text.find('\n', at);
        if (end == std::string::npos) end = source.text.size();
        std::string text = source.text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Strips one trailing '\r', so CRLF files read the same; a line holding only '\r' then
        // counts as blank.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) continue;
        ResultsFileLine& line = lines.emplace_back();
        line.place = source.name + ":" + std::to_string(number);
        line.read = read_result_line(text, line.game, line.problem);
    }
    return lines;
}
