// Files on Windows: every open takes a reparse point (a symbolic link, a junction) as itself
// rather than what it points to (FILE_FLAG_OPEN_REPARSE_POINT), and only a plain file on a
// disk is handed on as a stream; a folder, a pipe or a device is refused.
#include "platform/file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_internal.h"
#include "platform/win/unicode.h"

namespace platform {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The same words the C library gives on POSIX for the common failures.
std::string system_error(const std::string& path, DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return path_error(path, "No such file or directory");
        case ERROR_ACCESS_DENIED:
            return path_error(path, "Permission denied");
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return path_error(path, "File exists");
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return path_error(path, "in use by another process");
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return path_error(path, "Invalid file name");
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return path_error(path, "No space left on device");
        default:
            return path + ": system error " + std::to_string(code);
    }
}

// What stands at `wide`, by its attributes (a link's own, not its target's), when that is
// the reason an open or a removal failed; null when nothing or a plain file stands there.
const char* kind_standing(const std::wstring& wide) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "is a symbolic link";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
    return nullptr;
}

std::string failure(const std::string& path, const std::wstring& wide, DWORD code) {
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
        if (const char* kind = kind_standing(wide)) return path_error(path, kind);
    }
    return system_error(path, code);
}

// What an open handle is, when it is not a plain file on a disk; null when it is.
const char* kind_refused(HANDLE handle) {
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_PIPE) return "is a FIFO";
    if (type != FILE_TYPE_DISK) return "is a device";
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return "is not a regular file";
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "is a symbolic link";
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
    return nullptr;
}

struct Opening {
    DWORD access;
    DWORD disposition;
    DWORD flags;
    int descriptor_flags;  // for _open_osfhandle
    const char* mode;      // for _fdopen
};

// Backup semantics let a folder be opened, and so be named as one rather than a denied access.
constexpr Opening for_reading{GENERIC_READ, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, _O_RDONLY,
                              "rb"};
// Reading, and writing beside appending: what the file ends with is checked, and an end
// left cut or an append that failed part way is cut back (cut_file).
constexpr Opening for_appending{
    GENERIC_READ | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, OPEN_ALWAYS,
    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, _O_APPEND, "a+b"};
constexpr Opening for_creating{GENERIC_WRITE | FILE_READ_ATTRIBUTES, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, 0, "wb"};

// The stream on `handle` once it is known to be a plain file; closed, with the reason,
// otherwise.
std::FILE* regular_stream(HANDLE handle, const Opening& opening, const std::string& path,
                          std::string& error) {
    if (const char* kind = kind_refused(handle)) {
        CloseHandle(handle);
        error = path_error(path, kind);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), opening.descriptor_flags);
    if (fd == -1) {
        CloseHandle(handle);
        error = path_error(path, "cannot be opened as a stream");
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, opening.mode);
    if (file == nullptr) {
        _close(fd);
        error = path_error(path, "cannot be opened as a stream");
    }
    return file;
}

// CreateFileW's own failure, told apart from the stream's: `code` is its error, 0 otherwise.
std::FILE* open_wide(const std::string& path, const std::wstring& wide, const Opening& opening,
                     DWORD& code, std::string& error) {
    code = 0;
    const HANDLE handle = CreateFileW(wide.c_str(), opening.access, share_all, nullptr,
                                      opening.disposition, opening.flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        code = GetLastError();
        error = failure(path, wide, code);
        return nullptr;
    }
    return regular_stream(handle, opening, path, error);
}

constexpr const char* unusable_name = "is not a usable name (UTF-8, no NUL byte)";

std::FILE* open_path(const std::string& path, const Opening& opening, std::string& error) {
    std::wstring wide;
    if (!widen(path, wide)) {
        error = path_error(path, unusable_name);
        return nullptr;
    }
    DWORD code = 0;
    return open_wide(path, wide, opening, code, error);
}

// Removes what stands at `wide` without following it: a file or a file's link by
// DeleteFileW, a folder's link (a junction too) by RemoveDirectoryW, which takes the link
// away and leaves its target's contents alone. A real folder stays, and is the error.
bool remove_standing(const std::string& path, const std::wstring& wide, std::string& error) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && !link) {
        error = path_error(path, "is a folder");
        return false;
    }
    const BOOL removed = folder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str());
    if (removed || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    error = system_error(path, GetLastError());
    return false;
}

}  // namespace

std::FILE* open_regular_file(const std::string& path, std::string& error) {
    return open_path(path, for_reading, error);
}

std::FILE* open_regular_file_in(const std::string& folder, const std::string& name,
                                std::string& error) {
    const std::string path = path_in_folder(folder, name);
    if (!is_plain_name(name)) {
        error = path_error(path, "is not a plain file name");
        return nullptr;
    }
    return open_path(path, for_reading, error);
}

std::FILE* open_for_appending(const std::string& path, std::string& error) {
    std::FILE* file = open_path(path, for_appending, error);
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool file_length(std::FILE* file, uint64_t& length, std::string& error) {
    const int64_t got = _filelengthi64(_fileno(file));
    if (got < 0) {
        error = std::strerror(errno);
        return false;
    }
    length = static_cast<uint64_t>(got);
    return true;
}

bool cut_file(std::FILE* file, uint64_t length, std::string& error) {
    const errno_t failed = _chsize_s(_fileno(file), static_cast<int64_t>(length));
    if (failed == 0) return true;
    error = std::strerror(failed);
    return false;
}

std::FILE* create_fresh_file(const std::string& path, std::string& error) {
    std::wstring wide;
    if (!widen(path, wide)) {
        error = path_error(path, unusable_name);
        return nullptr;
    }
    if (!remove_standing(path, wide, error)) return nullptr;
    DWORD code = 0;
    return open_wide(path, wide, for_creating, code, error);
}

bool usable_path(const std::string& path, std::string& error) {
    std::wstring wide;
    if (widen(path, wide)) return true;
    error = path_error(path, unusable_name);
    return false;
}

// A folder, or a folder's link or junction: neither can be moved over.
const char* kind_never_replaced(const std::string& path) {
    std::wstring wide;
    if (!widen(path, wide)) return nullptr;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    return kind_standing(wide);
}

std::FILE* create_new_file(const std::string& path, const std::string& shown, bool& taken,
                           std::string& error) {
    taken = false;
    std::wstring wide;
    if (!widen(path, wide)) {
        error = path_error(shown, unusable_name);
        return nullptr;
    }
    DWORD code = 0;
    std::FILE* file = open_wide(shown, wide, for_creating, code, error);
    taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    // Made, but not a stream we can hand on: nothing of it stays.
    if (file == nullptr && code == 0) DeleteFileW(wide.c_str());
    return file;
}

bool move_over(const std::string& from, const std::string& to, std::string& error) {
    std::wstring wide_from;
    std::wstring wide_to;
    if (!widen(from, wide_from) || !widen(to, wide_to)) {
        error = path_error(to, unusable_name);
        return false;
    }
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = failure(to, wide_to, GetLastError());
    return false;
}

void remove_file(const std::string& path) {
    std::wstring wide;
    if (widen(path, wide)) DeleteFileW(wide.c_str());
}

}  // namespace platform
