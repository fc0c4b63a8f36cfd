// Files that another person may have made or may tamper with: opened so that a link planted
// where a file is expected is never followed, and a FIFO or a device never blocks the reader.
// Every call that fails says why in `error`, naming the path: "PATH: is a symbolic link"; the
// other kinds refused are "is a folder", "is a FIFO" (on Windows, any pipe), "is a device" and
// "is a socket", and any other failure gives the system's own words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// A regular file opened for reading. A final symbolic link (on Windows, any reparse point), a
// folder, a FIFO, a device or a socket is refused without blocking on it; folders above the
// final name are the caller's to trust. Null on failure.
std::FILE* open_regular_file(const std::string& path, std::string& error);

// The same for `name`, a plain name without separators, inside `folder` (opened relative to
// that folder, so a link standing for the folder's entry is not followed either).
std::FILE* open_regular_file_in(const std::string& folder, const std::string& name,
                                std::string& error);

// A whole regular file of at most `max_bytes`, read as open_regular_file opens it. A longer
// file is refused ("PATH: larger than N bytes"); so is anything open_regular_file refuses.
bool read_regular_file(const std::string& path, uint64_t max_bytes, std::string& bytes,
                       std::string& error);

// A file opened for appending, created when missing; refused unless what stands at `path` is
// a regular file (a link, FIFO or device is not opened through). It reads too, from any place
// (every write still goes to the end), so that what the file ends with can be checked first;
// it is unbuffered, so that a write that fails part way leaves nothing to be written later.
std::FILE* open_for_appending(const std::string& path, std::string& error);

// The length in bytes of a file open for appending, and the file cut back to `length` (an
// append that did not go through whole, undone). False with the system's words in `error`.
bool file_length(std::FILE* file, uint64_t& length, std::string& error);
bool cut_file(std::FILE* file, uint64_t length, std::string& error);

// A new, empty file at `path`: whatever stands there (a file or a link) is removed first, not
// followed, and the file is created exclusively, so a link planted in between is refused.
std::FILE* create_fresh_file(const std::string& path, std::string& error);

// A file written whole and put in place only when complete: writes go to a temporary file in
// the same folder, which finish_replacing renames over `path` (a link standing there is
// replaced, not followed). A failed or abandoned replacement removes the temporary file and
// leaves `path` as it was.
struct FileReplacement {
    std::FILE* file = nullptr;
    std::string temporary;
    std::string path;
};
bool begin_replacing(const std::string& path, FileReplacement& replacement, std::string& error);
bool finish_replacing(FileReplacement& replacement, std::string& error);
void abandon_replacing(FileReplacement& replacement);

// A whole file put in place through a replacement: `write(file)` writes the contents and says
// whether every write went. False with the reason in `error` ("PATH: cannot be written" when
// `write` failed), `path` left as it was.
template <typename Write>
bool write_replacing(const std::string& path, Write&& write, std::string& error) {
    FileReplacement replacement;
    if (!begin_replacing(path, replacement, error)) return false;
    if (!write(replacement.file)) {
        abandon_replacing(replacement);
        error = path + ": cannot be written";
        return false;
    }
    return finish_replacing(replacement, error);
}

}  // namespace platform
