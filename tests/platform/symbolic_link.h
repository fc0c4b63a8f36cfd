// Symbolic links a test plants where a file is expected, and how it sees one, on either
// platform.
#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

// Whether `path` is a link itself (Windows: any reparse point), whatever it points to.
inline bool is_symbolic_link(const std::filesystem::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    std::error_code ignored;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ignored));
#endif
}

// A link at `link` to the file `target`, which need not exist: empty when it was made,
// otherwise why this system made none.
inline std::string plant_symbolic_link(const std::filesystem::path& target,
                                       const std::filesystem::path& link) {
#ifdef _WIN32
    // The C++ library makes no links here. Windows makes one without a privilege only in
    // developer mode; Wine reports success and makes none, so the link is looked for.
    CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (is_symbolic_link(link)) return "";
    return "this system made no symbolic link for us: Windows makes one only with a privilege "
           "or in developer mode, and Wine makes none";
#else
    std::error_code failed;
    std::filesystem::create_symlink(target, link, failed);
    if (!failed) return "";
    return "no symbolic link could be made here (" + failed.message() + ")";
#endif
}
