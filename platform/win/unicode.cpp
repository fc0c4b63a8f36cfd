// The conversions through the system's own code page calls, with CP_UTF8.
#include "platform/win/unicode.h"

#include <windows.h>

namespace platform {

// Two passes over the same input: the first call only counts the UTF-16 units needed, and the
// second writes them into a string of exactly that size.
bool widen(std::string_view utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.find('\0') != std::string_view::npos) return false;
    if (utf8.empty()) return true;
    const int size = static_cast<int>(utf8.size());
    // With no output buffer this returns the needed length, or 0 when MB_ERR_INVALID_CHARS finds
    // bytes that are not UTF-8.
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.assign(static_cast<size_t>(length), L'\0');
    // Only a write of exactly the counted length succeeds; anything else clears `wide`, so no
    // partial text is left.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                            length) == length)
        return true;
    wide.clear();
    return false;
}

std::string narrow(std::wstring_view wide) {
    // Empty input returns at once, because the system call treats a zero length as an error.
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    // Without WC_ERR_INVALID_CHARS an unpaired surrogate is written as U+FFFD.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    // A failed count also gives an empty string.
    if (length <= 0) return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace platform
