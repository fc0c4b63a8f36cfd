/*
 * Builds a playback page by splicing the built-in viewer page around two base64 payloads sized to
 * a page budget. Callers read the replay first, pass its size to room_for_explanations, use that
 * as the cap for read_explanations_for_page, and call write_replay_html last. Both reads go
 * through read_at_most, which stops at its cap and empties its output on any failure.
 */
#include "viewer/replay_html.h"

#include <cstdio>

#include "platform/file.h"
#include "viewer/base64.h"
#include "viewer/json_lines.h"
#include "viewer/viewer_page.h"

namespace {

constexpr int64_t base64_bytes(int64_t bytes) {
    // Four characters per started group of three bytes: 7 bytes give (7+2)/3*4 = 12.
    return (bytes + 2) / 3 * 4;
}

// The most bytes whose base64 takes at most `room` characters.
constexpr int64_t bytes_in_base64(int64_t room) {
    // Whole groups only: room 10 gives 6 bytes (8 characters), as 7 would need 12; a negative room
    // gives -1.
    return room < 0 ? -1 : room / 4 * 3;
}

// The page without the replay and the explanations.
int64_t bare_page_bytes() {
    // sizeof counts each marker's terminating nul, hence each - 1.
    return static_cast<int64_t>(viewer_page_size) -
           static_cast<int64_t>(sizeof viewer_replay_marker - 1) -
           static_cast<int64_t>(sizeof viewer_explain_marker - 1);
}

std::string budget_text(int32_t budget_mb) {
    return "a page within " + std::to_string(budget_mb) + " MB";
}

// A regular file of at most `max_bytes`, told apart from a longer one, its lines JSON.
PageInput read_at_most(const std::string& path, int64_t max_bytes, std::string& bytes,
                       std::string& error) {
    bytes.clear();
    std::FILE* file = platform::open_regular_file(path, error);
    if (file == nullptr) return PageInput::unreadable;
    char chunk[1 << 16];
    PageInput read = PageInput::read;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        // Checked before appending, so the buffer never passes max_bytes and the rest of a longer
        // file is left unread.
        if (static_cast<int64_t>(bytes.size() + got) > max_bytes) {
            read = PageInput::too_large;
            break;
        }
        bytes.append(chunk, got);
        // A short chunk means end of file or an error, which ferror tells apart.
        if (got < sizeof chunk) {
            if (std::ferror(file)) {
                error = path + ": cannot be read";
                read = PageInput::unreadable;
            }
            break;
        }
    }
    std::fclose(file);
    if (read == PageInput::read && !check_json_lines(bytes, path, error)) read = PageInput::damaged;
    if (read != PageInput::read) bytes.clear();
    return read;
}

bool write_text(std::FILE* out, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

}  // namespace

PageInput read_replay_for_page(const std::string& path, int32_t budget_mb, std::string& replay,
                               std::string& error, DrawingsLeftOut* left_out) {
    // The largest replay whose base64 fits beside the bare page: a 32 MB budget gives 32,000,000
    // bytes less the bare page, in whole groups of three.
    const int64_t most = bytes_in_base64(page_budget_bytes(budget_mb) - bare_page_bytes());
    // The cap runs past `most` by the allowance so an oversized replay can still be thinned
    // instead of refused at reading.
    PageInput read = read_at_most(path, most + drawings_allowance_bytes, replay, error);
    DrawingsLeftOut dropped{};
    if (read == PageInput::read && static_cast<int64_t>(replay.size()) > most &&
        !fit_drawings(replay, most, budget_mb, dropped)) {
        replay.clear();
        read = PageInput::too_large;
    }
    // Written whatever the outcome; zeros when fit_drawings was not called.
    if (left_out != nullptr) *left_out = dropped;
    // Covers a file past the read cap and one that thinning could not fit.
    if (read == PageInput::too_large) {
        error =
            path + ": too large for " + budget_text(budget_mb) + ": its base64 alone would pass it";
    }
    return read;
}

int64_t room_for_explanations(int32_t budget_mb, size_t replay_bytes) {
    const int64_t room = bytes_in_base64(page_budget_bytes(budget_mb) - bare_page_bytes() -
                                         base64_bytes(static_cast<int64_t>(replay_bytes)));
    // Clamped so a replay that fills the budget leaves 0, not -1.
    return room < 0 ? 0 : room;
}

PageInput read_explanations_for_page(const std::string& path, int64_t room, int32_t budget_mb,
                                     std::string& explanations, std::string& error) {
    const PageInput read = read_at_most(path, room, explanations, error);
    if (read == PageInput::too_large) {
        error = path + ": too large for " + budget_text(budget_mb) + " beside the replay";
    }
    return read;
}

bool write_replay_html(std::string_view replay, const std::string& html_path,
                       std::string_view explanations, std::string& error) {
    // The build checked that each marker is there once, the replay's first.
    const std::string_view page(viewer_page, viewer_page_size);
    const std::size_t replay_at = page.find(viewer_replay_marker);
    const std::size_t replay_end = replay_at + sizeof(viewer_replay_marker) - 1;
    // Searched from just past the replay marker, relying on the explanation marker coming after
    // it.
    const std::size_t explain_at = page.find(viewer_explain_marker, replay_end);
    const std::size_t explain_end = explain_at + sizeof(viewer_explain_marker) - 1;

    return platform::write_replacing(
        html_path,
        [&](std::FILE* out) {
            // && stops at the first failed write, and write_replacing is handed false.
            return write_text(out, page.substr(0, replay_at)) && write_base64(out, replay) &&
                   write_text(out, page.substr(replay_end, explain_at - replay_end)) &&
                   write_base64(out, explanations) && write_text(out, page.substr(explain_end));
        },
        error);
}
