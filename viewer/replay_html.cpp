#include "viewer/replay_html.h"

#include <fstream>
#include <string_view>

#include "viewer/viewer_page.h"

namespace {

// The replay and the explanations go into the page as base64: its alphabet holds no '<' or
// '&', so no text in them (a team name such as "</script>", or bytes that are not UTF-8) can
// end the script element or add markup, and the page's script gets back the exact bytes.
std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += rest == 2 ? alphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

// Reads through istream::read, which turns a failing read (a directory, say) into badbit;
// iterating the stream buffer directly would throw instead.
bool read_whole_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

bool write_replay_html(const std::string& jsonl_path, const std::string& html_path,
                       std::string& error, std::string_view explanations) {
    std::string replay;
    if (!read_whole_file(jsonl_path, replay)) {
        error = "cannot read replay '" + jsonl_path + "'";
        return false;
    }
    // The build checked that each marker is there once, the replay's first.
    const std::string_view page(viewer_page, viewer_page_size);
    const std::size_t replay_at = page.find(viewer_replay_marker);
    const std::size_t replay_end = replay_at + sizeof(viewer_replay_marker) - 1;
    const std::size_t explain_at = page.find(viewer_explain_marker, replay_end);
    const std::size_t explain_end = explain_at + sizeof(viewer_explain_marker) - 1;

    std::ofstream out(html_path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create '" + html_path + "'";
        return false;
    }
    out << page.substr(0, replay_at) << base64(replay)
        << page.substr(replay_end, explain_at - replay_end) << base64(explanations)
        << page.substr(explain_end);
    out.close();
    if (!out) {
        error = "cannot write '" + html_path + "'";
        return false;
    }
    return true;
}
