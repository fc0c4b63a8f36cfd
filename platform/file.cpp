// The parts of platform/file.h that are the same on both platforms.
#include "platform/file.h"

#include <cstdio>
#include <random>

#include "platform/file_internal.h"

namespace platform {

namespace {

#ifdef _WIN32
constexpr char separator = '\\';
bool is_separator(char c) {
    return c == '/' || c == '\\' || c == ':';
}
#else
constexpr char separator = '/';
bool is_separator(char c) {
    return c == '/';
}
#endif

}  // namespace

std::string path_error(const std::string& path, const char* reason) {
    return path + ": " + reason;
}

bool is_plain_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (c == '\0' || is_separator(c)) return false;
    }
    return true;
}

std::string path_in_folder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (is_separator(folder.back())) return folder + name;
    return folder + separator + name;
}

std::string temporary_name_beside(const std::string& path) {
    size_t name_at = path.size();
    while (name_at > 0 && !is_separator(path[name_at - 1])) --name_at;
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::string suffix(6, 'x');
    for (char& c : suffix) c = letters[entropy() % (sizeof letters - 1)];
    return path.substr(0, name_at) + "." + path.substr(name_at) + "." + suffix;
}

bool is_whole_path(const std::string& path) {
    return path.find('\0') == std::string::npos;
}

bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& bytes,
                       std::string& error) {
    bytes.clear();
    std::FILE* file = open_regular_file(path, error);
    if (file == nullptr) return false;
    char buffer[1 << 16];
    bool whole = false;
    bool fits = true;
    while (fits) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        // Checked before the bytes are kept: a file that grows as it is read stops here too.
        fits = got <= max_bytes - bytes.size();
        if (fits) bytes.append(buffer, got);
        if (got < sizeof buffer) {
            whole = fits && std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (whole) return true;
    error = fits ? path_error(path, "cannot be read")
                 : path + ": larger than " + std::to_string(max_bytes) + " bytes";
    bytes.clear();
    return false;
}

}  // namespace platform
