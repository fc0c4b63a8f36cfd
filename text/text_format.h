// printf-style formatting into a string of whatever length the result needs. The format
// attribute makes the compiler check each call's arguments against its pattern (GCC names
// the C99 rules gnu_printf, since on mingw-w64 its printf means Microsoft's; clang has only
// printf).
#pragma once

#include <string>

#if defined(__clang__)
#define TEXT_FORMAT_CHECKED __attribute__((format(printf, 1, 2)))
#else
#define TEXT_FORMAT_CHECKED __attribute__((format(gnu_printf, 1, 2)))
#endif

std::string text_format(const char* pattern, ...) TEXT_FORMAT_CHECKED;
