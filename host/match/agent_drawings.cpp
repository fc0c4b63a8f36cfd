/*
 * Picks drawing lines out of a seat's standard error and turns the kept ones into one replay line.
 * read_agent_errors copies each piece of the stream into the fixed line buffer, and each newline
 * hands the held line to end_line. A line that overran the buffer is only checked for the word;
 * any other line is parsed by read_drawing_line, then take_line checks its tick against the think
 * clock and the limits. finish_agent_drawings must run once at the end so that a last line with no
 * newline is still read. drawings_line then writes the counts and the kept drawings as one JSON
 * object.
 */
#include "host/match/agent_drawings.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "json/json_writer.h"
#include "text/utf8.h"

namespace {

// Both tables are indexed by the enum values, so their order must follow DrawShape and DrawColour;
// read_name turns a table position back into the enum.
constexpr const char* shape_names[] = {"point", "line", "circle", "text"};
constexpr const char* colour_names[] = {"red",  "orange", "yellow", "green",
                                        "cyan", "blue",   "purple", "white"};
// Indexed by shape like shape_names; no count exceeds 4, the size of Drawing::numbers.
constexpr int number_counts[] = {2, 4, 3, 2};

// The word, then anything that cannot go on a word ("tamo-drawing" is another word): a line
// meant as a drawing, whether or not it is one.
bool starts_with_word(std::string_view line) {
    // For example "tamo-draw 3 ..." passes on the space, "tamo-draw:" passes on the colon, and
    // "tamo-draw2" fails on the digit.
    if (!line.starts_with(drawing_word)) return false;
    if (line.size() == drawing_word.size()) return true;
    const char next = line[drawing_word.size()];
    const bool goes_on = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') ||
                         (next >= '0' && next <= '9') || next == '-' || next == '_';
    return !goes_on;
}

// Reads fields one at a time, each ending at a single space or the line's end.
struct Fields {
    std::string_view rest;
    bool done = false;
};

// The next field, or false when the line has ended; an empty field (two spaces in a row, a
// space at the end) is a field too, and fails whatever reads it.
bool next_field(Fields& fields, std::string_view& field) {
    // Once the last field has been given, every later call fails, which is how a missing field is
    // found.
    if (fields.done) return false;
    // With rest "5 point", this gives "5" and leaves "point"; the next call gives "point" and
    // marks the line done, and an empty rest gives one empty field.
    const size_t space = fields.rest.find(' ');
    field = fields.rest.substr(0, space);
    if (space == std::string_view::npos) {
        fields.done = true;
    } else {
        fields.rest.remove_prefix(space + 1);
    }
    return true;
}

bool read_tick(std::string_view field, int32_t& tick) {
    // Ten digits at most keep the int64 sum from overflowing before the INT32_MAX check; no sign
    // is read, so a negative tick fails, while leading zeros pass.
    if (field.empty() || field.size() > 10) return false;
    int64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return false;
    tick = static_cast<int32_t>(value);
    return true;
}

template <typename T, size_t n>
bool read_name(std::string_view field, const char* const (&names)[n], T& value) {
    // An exact, case-sensitive match against each name in turn.
    for (size_t k = 0; k < n; ++k) {
        if (field == names[k]) {
            value = static_cast<T>(k);
            return true;
        }
    }
    return false;
}

// -?digits(.digits)?([eE][-+]?digits)?, as printf's %g and %f and Python's str() write a
// finite number: no sign before, no "inf" or "nan", no hex.
bool is_number_text(std::string_view text) {
    size_t at = 0;
    const auto digits = [&] {
        const size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at > start;
    };
    // So "-0.5" and "2e-3" pass, while ".5", "5.", "1e" and "+1" fail here before from_chars sees
    // them.
    if (at < text.size() && text[at] == '-') ++at;
    if (!digits()) return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits()) return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        if (!digits()) return false;
    }
    return at == text.size();
}

bool read_number(std::string_view field, double& value) {
    // from_chars reports an error for a value out of the double range such as "1e400", and the
    // limit then keeps any finite value within plus or minus drawing_coordinate_limit.
    if (field.size() > 32 || !is_number_text(field)) return false;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    return result.ec == std::errc() && result.ptr == field.data() + field.size() &&
           std::isfinite(value) && std::fabs(value) <= drawing_coordinate_limit;
}

// UTF-8 without control characters or the marks that reorder the text around them.
bool is_drawing_text(std::string_view text) {
    // The empty text is refused here, which is why the caller only calls this when text follows
    // the numbers.
    if (text.empty() || text.size() > drawing_text_bytes) return false;
    for (size_t at = 0; at < text.size();) {
        const Utf8Char c = read_utf8_char(text, at);
        // A zero length is refused too; without that, the loop below would never advance.
        if (c.length == 0 || is_control_char(c.code) || is_bidi_control(c.code)) return false;
        at += static_cast<size_t>(c.length);
    }
    return true;
}

// Writes [tick, shape, colour, the shape's numbers, text]; the text is always written, as an empty
// string when there is none.
void append_drawing(std::string& out, const Drawing& d) {
    JsonArray item = begin_json_array(out);
    append_json_int(json_item(item), d.tick);
    append_json_string(json_item(item), draw_shape_name(d.shape));
    append_json_string(json_item(item), draw_colour_name(d.colour));
    for (int k = 0; k < draw_shape_numbers(d.shape); ++k)
        append_json_number(json_item(item), d.numbers[k]);
    append_json_string(json_item(item), std::string(d.text, d.text_bytes));
    end_json_array(item);
}

// A whole line, its end left out: kept, refused or dropped when it is a drawing.
void take_line(AgentDrawings& drawings, std::string_view line, const ThinkClock& sent) {
    // Drops a '\r' so CRLF lines read like LF lines; the line buffer holds one byte beyond
    // drawing_line_bytes for it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Drawing drawing{};
    const DrawingRead read = read_drawing_line(line, drawing);
    if (read == DrawingRead::other) return;
    DrawingCounts& counts = drawings.counts;
    if (read == DrawingRead::malformed) {
        ++counts.malformed;
        return;
    }
    if (!was_sent(sent, drawing.tick)) {
        ++counts.refused;
        return;
    }
    // per_tick is sized once, at the first drawing that passes was_sent, from the length of
    // sent.sent; the tick is then used directly as its index.
    if (drawings.per_tick.empty()) drawings.per_tick.assign(sent.sent.size(), 0);
    uint8_t& at_tick = drawings.per_tick[static_cast<size_t>(drawing.tick)];
    // The byte budget counts the line without its end or its '\r'.
    const int64_t bytes = static_cast<int64_t>(line.size());
    // Any one of the three limits drops the drawing; since at_tick stops at drawings_per_tick
    // (32), it stays within a uint8_t, so the 33rd drawing at one tick is dropped.
    if (at_tick >= drawings_per_tick || drawings.kept.size() >= size_t{drawings_per_game} ||
        drawings.bytes + bytes > drawing_bytes_per_game) {
        ++counts.dropped;
        return;
    }
    // The budgets grow only after every check has passed, so dropped drawings use none of them.
    ++at_tick;
    drawings.bytes += bytes;
    drawings.kept.push_back(drawing);
    ++counts.kept;
}

// The line read so far, as far as it was kept.
std::string_view held_line(const AgentDrawings& drawings) {
    // For a line that overran the buffer, this is only its first bytes, which is enough to see the
    // word.
    return std::string_view(drawings.line, static_cast<size_t>(drawings.line_size));
}

// A line past the length a drawing may have: malformed when it began as one.
void take_long_line(AgentDrawings& drawings) {
    // A long line that does not start with the word counts nowhere, like any other line.
    if (starts_with_word(held_line(drawings))) ++drawings.counts.malformed;
}

void end_line(AgentDrawings& drawings, const ThinkClock& sent) {
    if (drawings.line_too_long) {
        take_long_line(drawings);
    } else {
        take_line(drawings, held_line(drawings), sent);
    }
    // Reset so that the next line starts empty and not too long.
    drawings.line_size = 0;
    drawings.line_too_long = false;
}

}  // namespace

const char* draw_shape_name(DrawShape shape) {
    return shape_names[static_cast<int>(shape)];
}

const char* draw_colour_name(DrawColour colour) {
    return colour_names[static_cast<int>(colour)];
}

int draw_shape_numbers(DrawShape shape) {
    return number_counts[static_cast<int>(shape)];
}

DrawingRead read_drawing_line(std::string_view line, Drawing& drawing) {
    // The word is checked before the length, so a long line that is not a drawing stays other.
    if (!starts_with_word(line)) return DrawingRead::other;
    if (line.size() > drawing_line_bytes) return DrawingRead::malformed;
    // Cleared only after the early returns above, which leave the caller's drawing as it was.
    drawing = Drawing{};
    Fields fields{line.substr(drawing_word.size())};
    std::string_view field;
    // The text after the word begins with the separator, so the first field must be empty:
    // "tamo-draw 3 point red 1 2" gives "" and then "3", while "tamo-draw" alone gives "" and then
    // no field.
    if (!next_field(fields, field) || !field.empty()) return DrawingRead::malformed;  // the word
    // Short-circuits at the first missing or bad field, in the order tick, shape, colour.
    if (!next_field(fields, field) || !read_tick(field, drawing.tick) ||
        !next_field(fields, field) || !read_name(field, shape_names, drawing.shape) ||
        !next_field(fields, field) || !read_name(field, colour_names, drawing.colour))
        return DrawingRead::malformed;
    for (int k = 0; k < draw_shape_numbers(drawing.shape); ++k) {
        if (!next_field(fields, field) || !read_number(field, drawing.numbers[k]))
            return DrawingRead::malformed;
    }
    // The third number of a circle is its radius, which may be zero but not negative.
    if (drawing.shape == DrawShape::circle && drawing.numbers[2] < 0) return DrawingRead::malformed;
    // The rest of the line is the text, spaces and all.
    const std::string_view text = fields.done ? std::string_view() : fields.rest;
    if (!fields.done && !is_drawing_text(text)) return DrawingRead::malformed;
    // Text is optional for other shapes but required for a text drawing.
    if (drawing.shape == DrawShape::text && text.empty()) return DrawingRead::malformed;
    // The copy fits because is_drawing_text held the text to drawing_text_bytes (80), which also
    // fits text_bytes.
    if (!text.empty()) std::memcpy(drawing.text, text.data(), text.size());
    drawing.text_bytes = static_cast<uint8_t>(text.size());
    return DrawingRead::drawing;
}

AgentDrawings start_agent_drawings() {
    // Value-initialisation zeroes the counts, the byte total, line_size and line_too_long.
    return AgentDrawings{};
}

void read_agent_errors(AgentDrawings& drawings, std::string_view bytes, const ThinkClock& sent) {
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // The room counts the byte kept for a '\r': sizeof line is 201, so a 201-byte line without
        // '\r' is fully kept and then found malformed by its length.
        const size_t room = sizeof drawings.line - static_cast<size_t>(drawings.line_size);
        // Once set, the flag stays until end_line, so a 250-byte line in pieces of 100 keeps 100,
        // then 100, then 1 byte and is counted as a long line.
        if (piece.size() > room) drawings.line_too_long = true;
        const size_t kept = piece.size() < room ? piece.size() : room;
        std::memcpy(drawings.line + drawings.line_size, piece.data(), kept);
        drawings.line_size += static_cast<int>(kept);
        // Without a newline, the line goes on in the next call.
        if (end == std::string_view::npos) return;
        end_line(drawings, sent);
        // Skips the newline itself, so the next piece starts the next line.
        bytes.remove_prefix(end + 1);
    }
}

void finish_agent_drawings(AgentDrawings& drawings, const ThinkClock& sent) {
    // A stream that ended with a newline holds nothing, so nothing more is read.
    if (drawings.line_size > 0 || drawings.line_too_long) end_line(drawings, sent);
}

std::string drawings_line(int seat, const AgentDrawings& drawings) {
    const DrawingCounts& c = drawings.counts;
    // Lines that are not drawings count nowhere, so a stream without any drawing line gives no
    // replay line.
    if (c.kept + c.refused + c.malformed + c.dropped == 0) return "";
    std::string line;
    line.reserve(128 + drawings.kept.size() * 48);
    JsonObject entry = begin_json_object(line);
    append_json_string(json_field(entry, "type"), "drawings");
    append_json_int(json_field(entry, "seat"), seat);
    append_json_int(json_field(entry, "kept"), c.kept);
    append_json_int(json_field(entry, "refused"), c.refused);
    append_json_int(json_field(entry, "malformed"), c.malformed);
    append_json_int(json_field(entry, "dropped"), c.dropped);
    JsonArray list = begin_json_array(json_field(entry, "drawings"));
    for (const Drawing& drawing : drawings.kept) append_drawing(json_item(list), drawing);
    end_json_array(list);
    end_json_object(entry);
    return line;
}
