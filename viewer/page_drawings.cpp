#include "viewer/page_drawings.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace {

constexpr std::string_view drawings_start = "{\"type\":\"drawings\",";
// More than the note a thinned line gains: ,"thinned":{"dropped":N,"budget_mb":B}.
constexpr int64_t note_bytes = 64;

struct DrawingsLine {
    size_t at;  // where the line starts in the replay, and its length without its end
    size_t length;
    int seat;
    JsonValue value;
    std::vector<bool> kept;  // by drawing
    int64_t dropped;

    const JsonValue& list() const { return *value.find("drawings"); }
};

// A drawing that may be dropped: the later its tick, and within a tick the later in its
// line, the sooner.
struct Candidate {
    int64_t tick;
    size_t line;
    size_t item;
    int64_t bytes;  // its text and the comma before it
};

int64_t tick_of(const JsonValue& drawing) {
    if (drawing.kind != JsonValue::Kind::array || drawing.items.empty() ||
        drawing.items[0].kind != JsonValue::Kind::number)
        return 0;
    return std::atoll(drawing.items[0].text.c_str());
}

// The replay's lines of drawings as the host writes them, read; any other line is left as it
// is.
std::vector<DrawingsLine> find_drawings(const std::string& replay) {
    std::vector<DrawingsLine> found;
    for (size_t at = 0; at < replay.size();) {
        size_t end = replay.find('\n', at);
        if (end == std::string::npos) end = replay.size();
        const std::string_view line(replay.data() + at, end - at);
        DrawingsLine d{at, line.size(), -1, {}, {}, 0};
        std::string problem;
        if (line.starts_with(drawings_start) && read_json(line, d.value, problem)) {
            const JsonValue* seat = d.value.find("seat");
            const JsonValue* list = d.value.find("drawings");
            if (seat != nullptr && seat->kind == JsonValue::Kind::number &&
                (seat->text == "0" || seat->text == "1") && list != nullptr &&
                list->kind == JsonValue::Kind::array) {
                d.seat = seat->text == "0" ? 0 : 1;
                d.kept.assign(list->items.size(), true);
                found.push_back(std::move(d));
            }
        }
        at = end + 1;
    }
    return found;
}

// The line with the drawings kept, and the note of those dropped when there are any.
std::string rebuilt(const DrawingsLine& d, int32_t budget_mb) {
    std::string out = "{";
    for (size_t k = 0; k < d.value.items.size(); ++k) {
        const std::string& key = d.value.keys[k];
        if (key == "drawings" || key == "thinned") continue;
        if (out.size() > 1) out += ',';
        append_json_string(out, key);
        out += ':';
        append_json_value(out, d.value.items[k]);
    }
    out += ",\"drawings\":";
    JsonArray list = begin_json_array(out);
    for (size_t k = 0; k < d.kept.size(); ++k)
        if (d.kept[k]) append_json_value(json_item(list), d.list().items[k]);
    end_json_array(list);
    if (d.dropped > 0) {
        out += ",\"thinned\":";
        JsonObject note = begin_json_object(out);
        append_json_int(json_field(note, "dropped"), d.dropped);
        append_json_int(json_field(note, "budget_mb"), budget_mb);
        end_json_object(note);
    }
    out += '}';
    return out;
}

}  // namespace

bool fit_drawings(std::string& replay, int64_t most, int32_t budget_mb, DrawingsLeftOut& left_out) {
    left_out = DrawingsLeftOut{};
    const int64_t excess = static_cast<int64_t>(replay.size()) - most;
    if (excess <= 0) return true;
    std::vector<DrawingsLine> lines = find_drawings(replay);
    std::vector<Candidate> candidates;
    for (size_t line = 0; line < lines.size(); ++line) {
        const JsonValue& list = lines[line].list();
        for (size_t item = 0; item < list.items.size(); ++item) {
            std::string text;
            append_json_value(text, list.items[item]);
            candidates.push_back(Candidate{tick_of(list.items[item]), line, item,
                                           static_cast<int64_t>(text.size()) + 1});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.tick != b.tick ? a.tick > b.tick : a.item > b.item;
    });
    // Drawings go until what they free covers the excess and the notes; the lines are then
    // written anew and measured, and should they still pass, more go.
    int64_t to_free = excess + note_bytes * static_cast<int64_t>(lines.size());
    int64_t freed = 0;
    size_t next = 0;
    for (;;) {
        while (freed < to_free && next < candidates.size()) {
            const Candidate& c = candidates[next++];
            lines[c.line].kept[c.item] = false;
            ++lines[c.line].dropped;
            freed += c.bytes;
        }
        std::string thinned;
        thinned.reserve(replay.size());
        size_t copied = 0;
        for (const DrawingsLine& d : lines) {
            thinned.append(replay, copied, d.at - copied);
            thinned += rebuilt(d, budget_mb);
            copied = d.at + d.length;
        }
        thinned.append(replay, copied, std::string::npos);
        const int64_t over = static_cast<int64_t>(thinned.size()) - most;
        if (over <= 0) {
            replay = std::move(thinned);
            for (const DrawingsLine& d : lines) left_out.dropped[d.seat] += d.dropped;
            return true;
        }
        if (next == candidates.size()) return false;
        to_free = freed + over;
    }
}
