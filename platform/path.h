// Paths from UTF-8 text and back. The programs keep every name as UTF-8, but a
// std::filesystem::path made from a narrow string reads it in the system's narrow encoding,
// on Windows the ANSI code page, which garbles every letter beyond it; its .string() garbles
// them on the way back. These go through char8_t, so a name means the same on every platform.
// On Linux the bytes pass as they are, UTF-8 or not.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path path_from_utf8(std::string_view utf8);

// The path as UTF-8, with the platform's own separators.
std::string path_to_utf8(const std::filesystem::path& path);

// The path as UTF-8 with '/' between its parts, as a link in a page wants it.
std::string generic_path_to_utf8(const std::filesystem::path& path);

// `name` inside `folder`, joined as std::filesystem joins them, all in UTF-8.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace platform
