// printf-style formatting into a string of whatever length the result needs. The format
// attribute makes the compiler check each call's arguments against its pattern.
#pragma once

#include <string>

std::string text_format(const char* pattern, ...) __attribute__((format(gnu_printf, 1, 2)));
