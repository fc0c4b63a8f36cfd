// What both backends of platform/file.h share: how a path is split and joined, the refusal
// message, and the temporary name a replacement is written under.
#pragma once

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

}  // namespace platform
