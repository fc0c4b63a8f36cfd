// Files on POSIX: every open refuses to follow a final symbolic link (O_NOFOLLOW), and a read
// or append opens without blocking (O_NONBLOCK) so that a FIFO or a device is seen for what
// it is (fstat) before anything waits on it.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_internal.h"

namespace platform {

namespace {

constexpr int no_follow = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr int read_flags = O_RDONLY | O_NONBLOCK | no_follow;
constexpr int append_flags = O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | no_follow;
constexpr int create_flags = O_WRONLY | O_CREAT | O_EXCL | no_follow;
constexpr mode_t file_mode = 0644;  // less the umask

// What a file of this kind is, when it is not the regular file we want; null when it is.
const char* kind_refused(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISLNK(mode)) return "is a symbolic link";
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// Why opening `name` (relative to `folder_fd`, or AT_FDCWD) failed with `failure`: the kind of
// what stands there when that is the reason, else the system's own words.
std::string open_error(int folder_fd, const char* name, const std::string& path, int failure) {
    struct stat standing;
    if (failure != ENOENT && fstatat(folder_fd, name, &standing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const char* kind = kind_refused(standing.st_mode)) return path_error(path, kind);
    }
    return path_error(path, std::strerror(failure));
}

// The descriptor as a stream once it is known to be a regular file, back in blocking mode;
// closed, with the reason, otherwise.
std::FILE* regular_stream(int fd, const char* mode, const std::string& path, std::string& error) {
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
        error = path_error(path, std::strerror(errno));
        close(fd);
        return nullptr;
    }
    if (const char* kind = kind_refused(opened.st_mode)) {
        error = path_error(path, kind);
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        error = path_error(path, std::strerror(errno));
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, mode);
    if (file == nullptr) {
        error = path_error(path, std::strerror(errno));
        close(fd);
    }
    return file;
}

std::FILE* open_at(int folder_fd, const char* name, int flags, const char* mode,
                   const std::string& path, std::string& error) {
    const int fd = openat(folder_fd, name, flags, file_mode);
    if (fd == -1) {
        error = open_error(folder_fd, name, path, errno);
        return nullptr;
    }
    return regular_stream(fd, mode, path, error);
}

}  // namespace

bool usable_path(const std::string& path, std::string& error) {
    if (is_whole_path(path)) return true;
    error = path_error(path, "has a NUL byte in its name");
    return false;
}

std::FILE* open_regular_file(const std::string& path, std::string& error) {
    if (!usable_path(path, error)) return nullptr;
    return open_at(AT_FDCWD, path.c_str(), read_flags, "rb", path, error);
}

std::FILE* open_regular_file_in(const std::string& folder, const std::string& name,
                                std::string& error) {
    const std::string path = path_in_folder(folder, name);
    if (!is_plain_name(name)) {
        error = path_error(path, "is not a plain file name");
        return nullptr;
    }
    if (!usable_path(folder, error)) return nullptr;
    const int folder_fd =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (folder_fd == -1) {
        error = path_error(folder, std::strerror(errno));
        return nullptr;
    }
    std::FILE* file = open_at(folder_fd, name.c_str(), read_flags, "rb", path, error);
    close(folder_fd);
    return file;
}

std::FILE* open_for_appending(const std::string& path, std::string& error) {
    if (!usable_path(path, error)) return nullptr;
    std::FILE* file = open_at(AT_FDCWD, path.c_str(), append_flags, "a+b", path, error);
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool file_length(std::FILE* file, uint64_t& length, std::string& error) {
    struct stat standing;
    if (fstat(fileno(file), &standing) != 0) {
        error = std::strerror(errno);
        return false;
    }
    length = static_cast<uint64_t>(standing.st_size);
    return true;
}

bool cut_file(std::FILE* file, uint64_t length, std::string& error) {
    if (ftruncate(fileno(file), static_cast<off_t>(length)) == 0) return true;
    error = std::strerror(errno);
    return false;
}

std::FILE* create_fresh_file(const std::string& path, std::string& error) {
    if (!usable_path(path, error)) return nullptr;
    // unlink removes a link itself, never what it points to.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = open_error(AT_FDCWD, path.c_str(), path, errno);
        return nullptr;
    }
    bool taken = false;
    return create_new_file(path, path, taken, error);
}

const char* kind_never_replaced(const std::string& path) {
    struct stat standing;
    return lstat(path.c_str(), &standing) == 0 && S_ISDIR(standing.st_mode) ? "is a folder"
                                                                            : nullptr;
}

std::FILE* create_new_file(const std::string& path, const std::string& shown, bool& taken,
                           std::string& error) {
    taken = false;
    const int fd = open(path.c_str(), create_flags, file_mode);
    if (fd == -1) {
        taken = errno == EEXIST;
        error = open_error(AT_FDCWD, path.c_str(), shown, errno);
        return nullptr;
    }
    std::FILE* file = regular_stream(fd, "wb", shown, error);
    if (file == nullptr) unlink(path.c_str());
    return file;
}

bool move_over(const std::string& from, const std::string& to, std::string& error) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    error = open_error(AT_FDCWD, to.c_str(), to, errno);
    return false;
}

void remove_file(const std::string& path) {
    unlink(path.c_str());
}

}  // namespace platform
