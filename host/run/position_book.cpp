/*
 * Parses position specs and books, turns them into rebuilt positions, and writes books from a
 * folder of replays. read_book splits a book's text into entries and checks each line's
 * REPLAY:TICK and its path. load_book reads the file, keeps the chosen range, rebuilds each
 * distinct replay once for all of its ticks, and then refuses a position listed twice.
 * save_positions_command walks a folder for replay.jsonl files, sorts them naturally, rebuilds
 * each and writes positions.txt beside them. The relative paths it writes are therefore the ones
 * load_book later joins to the book's folder.
 */
#include "host/run/position_book.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#include "host/match/replay_writer.h"
#include "platform/file.h"
#include "text/terminal_text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* book_name = "positions.txt";
// 8 << 20 is 8,388,608 bytes, the most read_regular_file is allowed to read of a book.
constexpr uint64_t max_book_bytes = 8 << 20;
// Measured on the raw line, before trimming, so trailing blanks count toward it.
constexpr size_t max_book_line = 4096;
// The folder walk stops collecting once it holds more than this many replay paths.
constexpr size_t max_replays_in_folder = 10000;

// Stores the message and returns false, so a caller can write `return fail(problem, ...)` in one
// step.
bool fail(std::string& problem, const std::string& what) {
    problem = what;
    return false;
}

// Accepts only text that is one whole number from start to end, within [low, high]. An empty view,
// a leading '+' or blank (which std::from_chars does not take), a trailing character, or a value
// outside the bounds gives false and leaves `value` untouched. E.g. "12" with [0, 100] gives 12,
// while "12x" and "200" give false.
template <typename T>
bool parse_whole(std::string_view text, T low, T high, T& value) {
    T parsed{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// Strips spaces, tabs and carriage returns from both ends, so a book saved with CRLF line ends
// reads the same; a line of only those characters becomes empty.
std::string_view trimmed(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Names with their numbers compared as numbers: game-2 before game-10.
bool natural_less(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        // Two digit runs are compared by value without parsing them, so runs of any length work.
        // Leading zeros are dropped, a run with fewer significant digits is smaller, and runs of
        // equal length compare digit by digit. E.g. "game-2" against "game-10": "2" has 1
        // significant digit and "10" has 2, so game-2 comes first; "r07" and "r7" compare equal
        // here and the scan goes on.
        if (digit(a[i]) && digit(b[j])) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            const std::string_view na = std::string_view(a).substr(i, ei - i);
            const std::string_view nb = std::string_view(b).substr(j, ej - j);
            const size_t la = na.find_first_not_of('0') == std::string_view::npos
                                  ? 0
                                  : na.size() - na.find_first_not_of('0');
            const size_t lb = nb.find_first_not_of('0') == std::string_view::npos
                                  ? 0
                                  : nb.size() - nb.find_first_not_of('0');
            if (la != lb) return la < lb;
            const int order = na.substr(na.size() - la).compare(nb.substr(nb.size() - lb));
            if (order != 0) return order < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // When one name ends first, the one with less left is smaller. When both end together the
    // names are equivalent and neither is less, as std::sort needs.
    return a.size() - i < b.size() - j;
}

// `relative` inside `folder`, joined as a person writes it, whatever separators the folder
// was given with: messages then name the file as the book and the command line did.
std::string joined_path(const std::string& folder, const std::string& relative) {
    // An empty folder, as for a book named without one, whose parent_path is empty, leaves the
    // path relative to the working folder.
    if (folder.empty()) return relative;
    const char last = folder.back();
    // A separator is added only when the folder does not already end with '/' or '\\': "books/"
    // and "books" both give "books/a/replay.jsonl".
    return folder + (last == '/' || last == '\\' ? "" : "/") + relative;
}

// A position is known by its replay's hash and tick: the same one twice in a book would be
// the same game twice.
bool check_distinct(const std::vector<ReplayPosition>& positions,
                    const std::vector<BookEntry>& entries, const std::string& book,
                    std::string& problem) {
    // positions and entries are parallel, index k of one matching index k of the other, so the
    // stored index finds the earlier line. The first repeat stops the check.
    std::map<std::pair<uint64_t, int32_t>, size_t> seen;
    for (size_t k = 0; k < positions.size(); ++k) {
        const auto [at, fresh] =
            seen.emplace(std::make_pair(positions[k].replay_hash, positions[k].tick), k);
        if (fresh) continue;
        return fail(problem, book + ":" + std::to_string(entries[k].line) +
                                 ": the position of line " +
                                 std::to_string(entries[at->second].line) + " again (replay " +
                                 hash_text(positions[k].replay_hash) + ", tick " +
                                 std::to_string(positions[k].tick) + ")");
    }
    return true;
}

}  // namespace

// E.g. "games/1/replay.jsonl:120" gives replay "games/1/replay.jsonl" and tick 120. A leading ':'
// (empty replay) or a tick outside 0 to INT32_MAX - 1 gives false, and `replay` is set only on
// success.
bool parse_position_spec(const std::string& text, std::string& replay, int32_t& tick) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!parse_whole<int32_t>(std::string_view(text).substr(colon + 1), 0, INT32_MAX - 1, tick))
        return false;
    replay = text.substr(0, colon);
    return true;
}

bool parse_book_spec(const std::string& text, BookChoice& choice) {
    // Set first to the whole text as the file with every position, so a name with no range, or a
    // colon not followed by a range, stands as written.
    choice = BookChoice{text, 1, 0};
    const size_t colon = text.rfind(':');
    const std::string_view range =
        colon == std::string::npos ? std::string_view() : std::string_view(text).substr(colon + 1);
    const size_t dash = range.find('-');
    // Digits, a dash, digits after the last colon: a range; anything else belongs to the name.
    const bool is_range = dash != std::string_view::npos && dash > 0 && dash + 1 < range.size() &&
                          range.find_first_not_of("0123456789-") == std::string_view::npos &&
                          range.find('-', dash + 1) == std::string_view::npos;
    // E.g. "C:/books/b.txt" and "b.txt:5" are names, since nothing after their last colon is
    // digits, a dash, digits.
    if (!is_range) return !text.empty();
    int64_t first = 0;
    int64_t last = 0;
    // The range must start at 1 or more and end no earlier than it starts. "b.txt:5-20" gives
    // b.txt, 5, 20, while "b.txt:20-5", "b.txt:0-3" and ":1-3" give false.
    if (colon == 0 || !parse_whole<int64_t>(range.substr(0, dash), 1, INT64_MAX, first) ||
        !parse_whole<int64_t>(range.substr(dash + 1), first, INT64_MAX, last))
        return false;
    choice = BookChoice{text.substr(0, colon), first, last};
    return true;
}

bool is_path_inside(const std::string& path) {
    // Rejects before splitting: empty, over 1024 bytes, a leading '/', and any backslash, colon
    // (which also rules out a drive letter), control character or DEL.
    if (path.empty() || path.size() > 1024 || path.front() == '/') return false;
    for (const char c : path) {
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    // Walks each '/'-separated name, the last one included, and refuses an empty name or "..".
    // "a/b" yields "a" then "b"; "a/" yields "a" then an empty name, as does "a//b".
    for (size_t at = 0; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view name = std::string_view(path).substr(at, end - at);
        if (name.empty() || name == "..") return false;
        at = end + 1;
    }
    return true;
}

bool read_book(std::string_view text, std::vector<BookEntry>& entries, std::string& problem) {
    entries.clear();
    int64_t number = 0;
    // `number` counts every line, blank and comment ones too, so messages and BookEntry::line name
    // the line as an editor shows it. A final newline does not add an empty line.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(at, end - at);
        at = end + 1;
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (raw.size() > max_book_line)
            return fail(problem, where + "longer than " + std::to_string(max_book_line) + " bytes");
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        BookEntry entry{{}, 0, number};
        if (!parse_position_spec(std::string(line), entry.replay, entry.tick))
            return fail(problem, where + "not REPLAY:TICK");
        if (!is_path_inside(entry.replay)) {
            return fail(problem, where + "\"" + entry.replay +
                                     "\" is not a path inside the book's folder (relative, "
                                     "'/' between names, no '..')");
        }
        // Checked before adding, so a book fails on its first position past max_book_positions; a
        // range chosen later cannot lift this.
        if (static_cast<int64_t>(entries.size()) == max_book_positions) {
            return fail(problem,
                        where + "more than " + std::to_string(max_book_positions) + " positions");
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool load_position(const std::string& spec, std::vector<ReplayPosition>& positions,
                   std::string& problem) {
    std::string replay;
    int32_t tick = 0;
    if (!parse_position_spec(spec, replay, tick)) return fail(problem, "not REPLAY:TICK: " + spec);
    // The spec is used as the command line gave it, not joined to any folder and not checked by
    // is_path_inside. Its one tick is passed as a one-element span.
    return rebuild_positions(replay, std::span<const int32_t>(&tick, 1), positions, problem);
}

bool load_book(const BookChoice& choice, std::vector<ReplayPosition>& positions,
               std::string& problem) {
    std::string text;
    std::string why;
    // The reading problem is passed on as it is, while read_book's line problems get the file name
    // in front.
    if (!platform::read_regular_file(choice.file, max_book_bytes, text, why))
        return fail(problem, why);
    std::vector<BookEntry> entries;
    if (!read_book(text, entries, why)) return fail(problem, choice.file + ": " + why);
    const int64_t count = static_cast<int64_t>(entries.size());
    // last 0 means to the book's end. An empty book fails before the range is compared, and a
    // range past the end fails with both numbers.
    const int64_t last = choice.last == 0 ? count : choice.last;
    if (count == 0) return fail(problem, choice.file + ": the book holds no position");
    if (last > count) {
        return fail(problem, choice.file + ": positions " + std::to_string(choice.first) + "-" +
                                 std::to_string(last) + " asked for, but the book holds " +
                                 std::to_string(count));
    }
    // The tail goes first so that the head's bounds still count from the book's start. With 100
    // entries and 5-20, erasing from index 20 leaves 20 entries, then erasing the first 4 leaves
    // positions 5 to 20, 16 in all.
    entries.erase(entries.begin() + last, entries.end());
    entries.erase(entries.begin(), entries.begin() + (choice.first - 1));

    // Each replay rebuilt once, for all of its positions.
    const std::string folder = fs::path(choice.file).parent_path().string();
    std::map<std::string, std::vector<size_t>> by_replay;
    // Grouped by the path as written: the same file written two ways is rebuilt twice, and
    // check_distinct then catches, by the replay's hash, any position that results twice.
    for (size_t k = 0; k < entries.size(); ++k) by_replay[entries[k].replay].push_back(k);
    positions.assign(entries.size(), ReplayPosition{});
    for (const auto& [replay, which] : by_replay) {
        std::vector<int32_t> ticks;
        for (const size_t k : which) ticks.push_back(entries[k].tick);
        std::vector<ReplayPosition> rebuilt;
        const std::string path = joined_path(folder, replay);
        // The n-th rebuilt position goes back to the index of the n-th tick asked for, so
        // positions keep the book's order. A failure names the first line that uses that replay.
        if (!rebuild_positions(path, ticks, rebuilt, why))
            return fail(problem,
                        choice.file + ":" + std::to_string(entries[which[0]].line) + ": " + why);
        for (size_t n = 0; n < which.size(); ++n) positions[which[n]] = std::move(rebuilt[n]);
    }
    return check_distinct(positions, entries, choice.file, problem);
}

int save_positions_command(const std::string& dir, int32_t every) {
    std::error_code failed;
    std::vector<std::string> replays;
    fs::recursive_directory_iterator walk(dir, failed);
    // Only an unreadable folder at the start ends the command here; walk errors later stop the
    // walk and keep what was found.
    if (failed) {
        std::fprintf(stderr, "tamo_match: cannot read the folder %s: %s\n",
                     terminal_text(dir).c_str(), failed.message().c_str());
        return 1;
    }
    for (; walk != fs::recursive_directory_iterator(); walk.increment(failed)) {
        if (failed) break;
        // A link is not followed: neither to a folder nor as a replay.
        if (walk->path().filename() != "replay.jsonl" || !walk->is_regular_file(failed) ||
            walk->is_symlink(failed))
            continue;
        // Stored relative to dir with '/' separators, the form a book inside dir needs.
        replays.push_back(fs::relative(walk->path(), dir, failed).generic_string());
        if (replays.size() > max_replays_in_folder) break;
    }
    // Natural order keeps game-2 before game-10, so the book's lines follow the folders'
    // numbering.
    std::sort(replays.begin(), replays.end(), natural_less);

    int exit_code = 0;
    std::string book = "# Positions every " + std::to_string(every) +
                       " ticks of the replays in this folder (tamo_match --save-positions).\n";
    int64_t count = 0;
    int32_t used = 0;
    std::map<uint64_t, std::string> listed;  // by hash: a replay copied twice is listed once
    for (const std::string& replay : replays) {
        std::string problem;
        ReplayRebuild rebuild;
        // A path with a ':' or '\\', possible in a folder name, could not be read back from the
        // book. The replay is therefore left out, and the exit code becomes 1.
        if (!is_path_inside(replay)) {
            problem = replay + ": its path cannot stand in a book (no ':' or '\\' in it)";
        } else if (!rebuild_replay(joined_path(dir, replay), {}, rebuild, problem)) {
            // the problem names the file
        } else if (const auto [first, fresh] = listed.emplace(rebuild.hash, replay); !fresh) {
            // A second copy of a replay already listed is reported, but it leaves the exit code as
            // it was.
            std::fprintf(stderr,
                         "tamo_match: %s: the same replay as %s: its positions are listed once\n",
                         terminal_text(replay).c_str(), terminal_text(first->second).c_str());
            continue;
        } else {
            ++used;
            book += "# " + replay + ": seed " + std::to_string(rebuild.world.seed) + ", replay " +
                    hash_text(rebuild.hash) + ", ticks " + std::to_string(rebuild.first_tick) +
                    " to " + std::to_string(rebuild.world.tick - 1) + "\n";
            // Ticks start one step after the replay's first and stay below world.tick, which the
            // header gives as one past the last. First tick 0, world tick 1000 and every 250 give
            // 250, 500 and 750. Once the book holds max_book_positions, later replays still get
            // their header line but no positions.
            for (int64_t tick = int64_t{rebuild.first_tick} + every;
                 tick < rebuild.world.tick && count < max_book_positions; tick += every) {
                book += replay + ":" + std::to_string(tick) + "\n";
                ++count;
            }
            continue;
        }
        std::fprintf(stderr, "tamo_match: left out: %s\n", terminal_text(problem).c_str());
        exit_code = 1;
    }
    // Checked after the loop and before any writing, so a folder without replays writes no book.
    if (replays.empty()) {
        std::fprintf(stderr, "tamo_match: no replay.jsonl in %s or the folders inside it\n",
                     terminal_text(dir).c_str());
        return 1;
    }
    const std::string path = joined_path(dir, book_name);
    platform::FileReplacement replacement;
    std::string error;
    // A failed step at any point abandons the replacement and returns 1; a step that gave no
    // message gets "cannot write PATH".
    if (!platform::begin_replacing(path, replacement, error) ||
        std::fwrite(book.data(), 1, book.size(), replacement.file) != book.size() ||
        !platform::finish_replacing(replacement, error)) {
        if (error.empty()) error = "cannot write " + path;
        platform::abandon_replacing(replacement);
        std::fprintf(stderr, "tamo_match: %s\n", terminal_text(error).c_str());
        return 1;
    }
    std::printf("%s: %lld positions from %d replays, every %d ticks\n", terminal_text(path).c_str(),
                static_cast<long long>(count), used, every);
    // 1 when some replay was left out, even though the book was written.
    return exit_code;
}
