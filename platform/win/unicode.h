// Text across the Windows calls: everything above this layer speaks UTF-8, the system's wide
// calls UTF-16. The one conversion each way for the whole backend.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16. False, with `wide` empty, for bytes that are not UTF-8 or that hold a NUL:
// a name cut short at the NUL, or with a bad byte guessed at, would name something else.
bool widen(std::string_view utf8, std::wstring& wide);

// UTF-16 to UTF-8. An unpaired surrogate, which no UTF-8 can carry, becomes U+FFFD.
std::string narrow(std::wstring_view wide);

}  // namespace platform
