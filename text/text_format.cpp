/*
 * Formats printf-style into a string sized by a measuring pass; an error or an empty result gives
 * an empty string.
 */
#include "text/text_format.h"

#include <cstdarg>
#include <cstdio>

std::string text_format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // The measuring call consumes args, so this copy feeds the second call.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string out;
    if (length > 0) {
        out.resize(static_cast<size_t>(length));
        std::vsnprintf(out.data(), out.size() + 1, pattern, again);
    }
    va_end(again);
    return out;
}
