// The parts of platform/file.h that are the same on both platforms: names, whole reads and the
// replacement, over each backend's own calls.
#include "platform/file.h"

#include <cstdio>
#include <random>

#include "platform/file_internal.h"

namespace platform {

namespace {

#ifdef _WIN32
constexpr char separator = '\\';
// A drive's colon also counts, so "C:x" is not a plain name, and a path's final name begins after
// it.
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
    // A folder that already ends in a separator gets no second one: "out/" and "out" both give
    // "out/a.txt" for "a.txt".
    if (is_separator(folder.back())) return folder + name;
    return folder + separator + name;
}

std::string temporary_name_beside(const std::string& path) {
    // name_at stops just after the last separator, or at 0 when there is none. For "out/a.txt" it
    // stops at 4, giving "out/.a.txt." followed by six random letters or digits.
    size_t name_at = path.size();
    while (name_at > 0 && !is_separator(path[name_at - 1])) --name_at;
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::string suffix(6, 'x');
    // The size minus one leaves out the terminator, so each character is one of the 36 listed.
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
        // A read shorter than the buffer ends the loop, whether at end of file or on an error;
        // ferror tells the two apart. A file that exactly fills whole buffers ends with a read of
        // 0 bytes.
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        // Checked before the bytes are kept: a file that grows as it is read stops here too.
        fits = got <= max_bytes - bytes.size();
        // Bytes are appended only when they fit, so bytes.size() never exceeds max_bytes and the
        // subtraction cannot wrap.
        if (fits) bytes.append(buffer, got);
        if (got < sizeof buffer) {
            whole = fits && std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (whole) return true;
    // fits is false only when the size limit was passed; otherwise the failure was a read error.
    error = fits ? path_error(path, "cannot be read")
                 : path + ": larger than " + std::to_string(max_bytes) + " bytes";
    bytes.clear();
    return false;
}

bool begin_replacing(const std::string& path, FileReplacement& replacement, std::string& error) {
    // The reset comes first, so a failure leaves nothing for abandon_replacing to close or remove.
    replacement = FileReplacement{};
    if (!usable_path(path, error)) return false;
    // Refused now rather than after the whole file is written.
    if (const char* kind = kind_never_replaced(path)) {
        error = path_error(path, kind);
        return false;
    }
    // Taken names are skipped; anything else that fails would fail again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = temporary_name_beside(path);
        bool taken = false;
        // The target path is passed as the name to show, so an error names it and not the hidden
        // temporary.
        replacement.file = create_new_file(temporary, path, taken, error);
        if (taken) continue;
        if (replacement.file == nullptr) return false;
        replacement.temporary = temporary;
        replacement.path = path;
        return true;
    }
    error = path_error(path, "no free temporary name beside it");
    return false;
}

bool finish_replacing(FileReplacement& replacement, std::string& error) {
    if (replacement.file == nullptr) {
        error = path_error(replacement.path, "no replacement under way");
        return false;
    }
    // Both the stream's error flag and fclose are checked, because fclose writes out what is still
    // buffered and can fail there too.
    const bool written = std::ferror(replacement.file) == 0;
    const bool closed = std::fclose(replacement.file) == 0;
    replacement.file = nullptr;
    bool done = written && closed;
    if (!done) {
        error = path_error(replacement.temporary, "could not be written");
    } else {
        done = move_over(replacement.temporary, replacement.path, error);
    }
    // On any failure the temporary file is removed, so `path` stays as it was.
    if (!done) remove_file(replacement.temporary);
    replacement.temporary.clear();
    return done;
}

void abandon_replacing(FileReplacement& replacement) {
    // Safe to call after finish_replacing or a failed begin_replacing: both leave the file null
    // and the temporary name empty, so nothing is closed or removed twice.
    if (replacement.file != nullptr) std::fclose(replacement.file);
    if (!replacement.temporary.empty()) remove_file(replacement.temporary);
    replacement.file = nullptr;
    replacement.temporary.clear();
}

}  // namespace platform
