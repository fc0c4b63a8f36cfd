// What both backends of platform/file.h share: how a path is split and joined, the refusal
// message, and the temporary name a replacement is written under; and the calls each backend
// gives the replacement, which is written once above them (file.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// "PATH: reason", the form of every error the file calls give.
std::string path_error(const std::string& path, const char* reason);

// A name that stays inside its folder: not empty, not "." or "..", without a separator
// (either slash on Windows, or a drive's colon) or a NUL byte.
bool is_plain_name(const std::string& name);

// `name` inside `folder`, joined with the platform's separator.
std::string path_in_folder(const std::string& folder, const std::string& name);

// A new name beside `path` in the same folder, hidden and random: ".NAME.XXXXXX". The caller
// creates it exclusively and asks again when it is taken.
std::string temporary_name_beside(const std::string& path);

// Whether the bytes of `path` reach the system as they are (no NUL byte cuts them short).
bool is_whole_path(const std::string& path);

// Each backend's own:

// Whether the system can be given `path`: false with the reason in `error` for a NUL byte
// (Windows: also for bytes that are not UTF-8).
bool usable_path(const std::string& path, std::string& error);

// Why what stands at `path` (not followed) can never be replaced by a file, which is only
// when it is a folder (Windows: also a folder's link); null otherwise.
const char* kind_never_replaced(const std::string& path);

// A new regular file at `path`, created exclusively (a link standing there is not followed),
// as a stream for writing. Null on failure, with the reason naming `shown` and nothing left
// at `path`; `taken` when the failure is that something already stands there.
std::FILE* create_new_file(const std::string& path, const std::string& shown, bool& taken,
                           std::string& error);

// Renames `from` over `to` in one step: a file or a link standing at `to` is replaced (the
// link itself, never its target). False with the reason naming `to`.
bool move_over(const std::string& from, const std::string& to, std::string& error);

// Removes the file or the link at `path`, if any, never what a link points to.
void remove_file(const std::string& path);

}  // namespace platform
