/*
 * Checks each non-blank line with the JSON reader and stops at the first line that fails.
 */
#include "viewer/json_lines.h"

#include <cstdint>

#include "json/json_reader.h"

bool check_json_lines(std::string_view text, const std::string& path, std::string& error) {
    int64_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Blank lines still advance the count, so the line numbers reported match the file.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        std::string problem;
        if (!check_json(line, problem)) {
            error = path + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    return true;
}
