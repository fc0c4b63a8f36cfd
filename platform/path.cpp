/*
 * Converts between UTF-8 text and std::filesystem::path through std::u8string, so the bytes are
 * read as UTF-8 and not in the system's narrow encoding. join_path converts both parts this way,
 * joins them with the path operator and converts the result back to UTF-8.
 */
#include "platform/path.h"

namespace platform {

namespace {

std::string bytes_of(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return bytes_of(path.u8string());
}

std::string generic_path_to_utf8(const std::filesystem::path& path) {
    return bytes_of(path.generic_u8string());
}

std::string join_path(std::string_view folder, std::string_view name) {
    return path_to_utf8(path_from_utf8(folder) / path_from_utf8(name));
}

}  // namespace platform
