#include "text/terminal_text.h"

#include <cstdio>

#include "text/utf8.h"

std::string terminal_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    char escape[16];
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Char c = read_utf8_char(bytes, at);
        // An invalid byte is escaped on its own and decoding resumes at the next byte, so one bad
        // lead byte cannot swallow the characters after it.
        if (c.length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(bytes[at]));
            out += escape;
            ++at;
            continue;
        }
        if (is_control_char(c.code) || is_bidi_control(c.code)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c.code));
            out += escape;
        } else {
            out.append(bytes.substr(at, static_cast<std::size_t>(c.length)));
        }
        at += static_cast<std::size_t>(c.length);
    }
    return out;
}
