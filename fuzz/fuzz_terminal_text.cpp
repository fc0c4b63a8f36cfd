// Any bytes as a name shown on a terminal: what comes out is valid UTF-8 and holds no
// control character and no bidirectional control, whatever went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/terminal_text.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string out =
        terminal_text(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t at = 0; at < out.size();) {
        const Utf8Char c = read_utf8_char(out, at);
        if (c.length == 0 || is_control_char(c.code) || is_bidi_control(c.code)) std::abort();
        at += static_cast<std::size_t>(c.length);
    }
    return 0;
}
