/*
 * Turns a GameResult into one JSON object line and reads such a line back without trusting it.
 * Writing emits the keys in a fixed order and adds the optional fields (programs, from_replay with
 * from_tick, think) only when the game has them. Reading parses the text with read_json, then
 * is_flat_object checks every field's shape once, so each field reader below only checks presence,
 * kind and range, filling a local GameResult and leaving the first refusal's reason in `problem`.
 * Rules across fields (known outcome names, a game played to its last tick, two valid and
 * different labels) come last, and the caller's game is overwritten only when everything passed.
 */
#include "host/results/results_line.h"

#include <charconv>

#include "host/match/replay_values.h"
#include "host/match/replay_writer.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

// ---- writing

void append_pair(JsonObject& line, const char* key, const std::string (&values)[seat_count]) {
    // Writes `key` as a JSON array of each seat's string, in seat order.
    JsonArray pair = begin_json_array(json_field(line, key));
    for (const std::string& value : values) append_json_string(json_item(pair), value);
    end_json_array(pair);
}

// The integer overload hands the whole per-seat array to append_json_ints in one call.
void append_pair(JsonObject& line, const char* key, const int32_t (&values)[seat_count]) {
    append_json_ints(json_field(line, key), values);
}

// A seat's think times: the count, the largest and the turns over 80 % of the deadline, and
// the histogram written sparsely, as [lower edge in µs, count] for each bucket that has any.
void append_think(std::string& out, const TurnTimes& times) {
    JsonObject seat = begin_json_object(out);
    append_json_int(json_field(seat, "turns"), times.turns);
    append_json_int(json_field(seat, "max_us"), times.largest_us);
    append_json_int(json_field(seat, "over_80"), times.over_limit);
    JsonArray buckets = begin_json_array(json_field(seat, "buckets"));
    // Buckets with a zero count are skipped, so a seat that never thought writes an empty list;
    // walking the buckets upward gives the ascending order that read_seat_think demands.
    for (int bucket = 0; bucket < turn_time_buckets; ++bucket) {
        if (times.counts[bucket] == 0) continue;
        JsonArray pair = begin_json_array(json_item(buckets));
        append_json_int(json_item(pair), turn_time_floor(bucket));
        append_json_int(json_item(pair), times.counts[bucket]);
        end_json_array(pair);
    }
    end_json_array(buckets);
    end_json_object(seat);
}

// ---- reading: one flat object of strings, integers and short arrays of those

constexpr size_t max_fields = 32;
// Arrays in a flat line hold at most this many items; a seat pair needs two. Together with
// max_fields this bounds the work spent on any one line.
constexpr size_t max_items = 8;

// Sets the reason and returns false, so a reader can refuse and return in one statement.
bool refuse(std::string& problem, const std::string& why) {
    problem = why;
    return false;
}

// A number of the result: an integer as JSON writes it, at most 20 digits.
bool is_integer_text(const std::string& text) {
    // Here `digits` counts the leading sign to skip, 1 for '-'. Example: "-42" gives digits 1 and
    // count 2, accepted; "-" gives count 0 and is refused; "1.5" and "1e3" fail the digit check.
    const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t count = text.size() - digits;
    if (count == 0 || count > 20) return false;
    for (size_t k = digits; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    return true;
}

bool is_string(const JsonValue& value) {
    return value.kind == JsonValue::Kind::string;
}

// A string of any content passes; a number passes only in plain integer form, so 2.5 is refused as
// "bad number in" the key.
bool is_scalar(const JsonValue& value, const std::string& key, std::string& problem) {
    if (is_string(value) || (value.kind == JsonValue::Kind::number && is_integer_text(value.text)))
        return true;
    return refuse(problem,
                  value.kind == JsonValue::Kind::number ? "bad number in " + key : "bad " + key);
}

// The one field whose shape is nested: read_think checks it.
constexpr const char* think_key = "think";

// Every field, known or not, is a string, an integer or an array of a few of them (the reader
// has refused a key written twice): the fields of a result are then read without a second
// look at their shape.
bool is_flat_object(const JsonValue& line, std::string& problem) {
    // Caps the field count before looking at any field, so a line with very many keys is refused
    // early.
    if (line.kind != JsonValue::Kind::object) return refuse(problem, "not an object");
    if (line.items.size() > max_fields) return refuse(problem, "too many fields");
    for (size_t k = 0; k < line.items.size(); ++k) {
        const std::string& key = line.keys[k];
        const JsonValue& value = line.items[k];
        // The nested think field is skipped here because read_think checks its whole shape.
        if (key == think_key) continue;
        if (value.kind != JsonValue::Kind::array) {
            if (!is_scalar(value, key, problem)) return false;
            continue;
        }
        if (value.items.size() > max_items) return refuse(problem, "too many items in " + key);
        for (const JsonValue& item : value.items) {
            if (!is_scalar(item, key, problem)) return false;
        }
    }
    return true;
}

// The field `key`, an array or not as asked.
const JsonValue* field(const JsonValue& line, const char* key, bool array, std::string& problem) {
    // A missing key gives "no key"; a value that is an array when a scalar was wanted, or the
    // reverse, gives "bad key". Either way the result is nullptr with the reason set.
    const JsonValue* value = line.find(key);
    if (value == nullptr) {
        refuse(problem, std::string("no ") + key);
        return nullptr;
    }
    if ((value->kind == JsonValue::Kind::array) != array) {
        refuse(problem, std::string("bad ") + key);
        return nullptr;
    }
    return value;
}

bool read_number(const JsonValue& value, const char* key, int64_t low, int64_t high,
                 int64_t& number, std::string& problem) {
    const char* end = value.text.data() + value.text.size();
    // The text of a JSON string is parsed as well, which is why the is_string check below is
    // needed: a quoted "5" is refused. The whole text must be consumed and the value must lie in
    // [low, high]. A 20-digit number past the int64 range sets result_out_of_range and is refused.
    const auto result = std::from_chars(value.text.data(), end, number);
    if (is_string(value) || result.ec != std::errc() || result.ptr != end || number < low ||
        number > high)
        return refuse(problem, std::string("bad ") + key);
    return true;
}

template <typename T>
bool read_integer(const JsonValue& line, const char* key, int64_t low, int64_t high, T& value,
                  std::string& problem) {
    const JsonValue* f = field(line, key, false, problem);
    int64_t number = 0;
    if (f == nullptr || !read_number(*f, key, low, high, number, problem)) return false;
    // The cast keeps the value only when [low, high] fits T, so each caller's bounds must lie
    // within its target type.
    value = static_cast<T>(number);
    return true;
}

// All 64 bits of a seed, which no signed integer holds.
bool read_seed(const JsonValue& line, uint64_t& seed, std::string& problem) {
    // Parsed as unsigned, so up to 18446744073709551615 (20 digits, which is_integer_text allows)
    // is taken, while a leading '-' fails from_chars and is refused.
    const JsonValue* f = field(line, "seed", false, problem);
    if (f == nullptr) return false;
    const char* end = f->text.data() + f->text.size();
    const auto result = std::from_chars(f->text.data(), end, seed);
    if (is_string(*f) || result.ec != std::errc() || result.ptr != end)
        return refuse(problem, "bad seed");
    return true;
}

bool read_text(const JsonValue& line, const char* key, std::string& text, std::string& problem) {
    const JsonValue* f = field(line, key, false, problem);
    if (f == nullptr) return false;
    if (!is_string(*f)) return refuse(problem, std::string("bad ") + key);
    text = f->text;
    return true;
}

// An array of one value per seat, strings or integers as asked.
const JsonValue* pair_field(const JsonValue& line, const char* key, bool strings,
                            std::string& problem) {
    const JsonValue* f = field(line, key, true, problem);
    if (f == nullptr) return nullptr;
    // After the size check, items 0 and 1 must both be strings or both be non-strings, as asked;
    // whether a non-string is an integer is left to read_number.
    if (f->items.size() != seat_count || is_string(f->items[0]) != strings ||
        is_string(f->items[1]) != strings) {
        refuse(problem, std::string("bad ") + key);
        return nullptr;
    }
    return f;
}

bool read_texts(const JsonValue& line, const char* key, std::string (&texts)[seat_count],
                std::string& problem) {
    const JsonValue* f = pair_field(line, key, true, problem);
    if (f == nullptr) return false;
    for (int seat = 0; seat < seat_count; ++seat) texts[seat] = f->items[seat].text;
    return true;
}

bool read_integers(const JsonValue& line, const char* key, int64_t low, int64_t high,
                   int32_t (&values)[seat_count], std::string& problem) {
    const JsonValue* f = pair_field(line, key, false, problem);
    // Both numbers are read into int64 and bounds-checked before any narrowing, and `values` is
    // written only when both seats pass, so a refusal leaves it untouched.
    int64_t numbers[seat_count] = {};
    if (f == nullptr || !read_number(f->items[0], key, low, high, numbers[0], problem) ||
        !read_number(f->items[1], key, low, high, numbers[1], problem))
        return false;
    for (int seat = 0; seat < seat_count; ++seat)
        values[seat] = static_cast<int32_t>(numbers[seat]);
    return true;
}

// As read_integers, for a field that older lines lack: without it, zeros.
bool read_integers_or_zero(const JsonValue& line, const char* key, int64_t low, int64_t high,
                           int32_t (&values)[seat_count], std::string& problem) {
    // A key that is present must be valid; only a missing key gives zeros.
    if (line.find(key) != nullptr) return read_integers(line, key, low, high, values, problem);
    values[0] = values[1] = 0;
    return true;
}

// The programs' SHA-256 by seat, which older lines lack: 64 lowercase hex digits each.
bool read_programs(const JsonValue& line, std::string (&programs)[seat_count],
                   std::string& problem) {
    // Without the key, `programs` keeps the value the caller gave it, which in read_result_line is
    // a freshly made GameResult's.
    if (line.find("programs") == nullptr) return true;
    if (!read_texts(line, "programs", programs, problem)) return false;
    for (const std::string& program : programs) {
        // Each entry must be 64 lowercase hex digits, the length of a 32-byte digest written in
        // hex.
        if (program.size() != 64 || !is_lower_hex(program)) return refuse(problem, "bad programs");
    }
    return true;
}

// Bounds that no real game comes near and that keep a million games' sums far from overflow.
constexpr int64_t most_turns = int64_t{1} << 40;
constexpr int64_t most_think_us = int64_t{1} << 40;

// One seat's think times as append_think writes them: each bucket named by its lower edge,
// in order, with a count; the counts adding up to the turns; the largest time in the last
// bucket listed.
bool read_seat_think(const JsonValue& seat, TurnTimes& times, std::string& problem) {
    // Cleared first, so counts of buckets that this seat does not list are zero and not left over
    // from the caller's value.
    times = TurnTimes{};
    const JsonValue* buckets = seat.find("buckets");
    // The turns are read before over_80 because over_80 is bounded by them. A bucket list longer
    // than the number of buckets is refused outright, and every failure in this chain is reported
    // as "bad think".
    if (seat.kind != JsonValue::Kind::object || buckets == nullptr ||
        buckets->kind != JsonValue::Kind::array ||
        buckets->items.size() > static_cast<size_t>(turn_time_buckets) ||
        !read_integer(seat, "turns", 0, most_turns, times.turns, problem) ||
        !read_integer(seat, "max_us", 0, most_think_us, times.largest_us, problem) ||
        !read_integer(seat, "over_80", 0, times.turns, times.over_limit, problem))
        return refuse(problem, "bad think");
    int64_t counted = 0;
    int last = -1;
    for (const JsonValue& pair : buckets->items) {
        int64_t floor = 0;
        int64_t count = 0;
        // Each entry is a pair [lower edge, count]; the count starts at 1 because append_think
        // never writes an empty bucket.
        if (pair.kind != JsonValue::Kind::array || pair.items.size() != 2 ||
            !read_number(pair.items[0], "think", 0, most_think_us, floor, problem) ||
            !read_number(pair.items[1], "think", 1, most_turns, count, problem))
            return refuse(problem, "bad think");
        // The floor must be exactly its bucket's lower edge and must come after the last listed
        // bucket, so a value from inside a bucket, a repeat or an out-of-order entry is refused.
        const int bucket = turn_time_bucket(floor);
        if (turn_time_floor(bucket) != floor || bucket <= last)
            return refuse(problem, "bad think: " + std::to_string(floor) +
                                       " is not the next bucket's lower edge");
        times.counts[bucket] = count;
        counted += count;
        last = bucket;
    }
    // The listed counts must add up exactly to the turns read above.
    if (counted != times.turns) return refuse(problem, "bad think: the buckets miss turns");
    // With no buckets listed there were no turns, and the largest time must then be 0; otherwise
    // the largest time must fall in the last bucket listed.
    const bool largest_fits =
        last < 0 ? times.largest_us == 0 : turn_time_bucket(times.largest_us) == last;
    if (!largest_fits)
        return refuse(problem, "bad think: the largest time is not in the last bucket");
    return true;
}

// Older lines have no think times: the game then reads as not timed.
bool read_think(const JsonValue& line, GameResult& game, std::string& problem) {
    const JsonValue* think = line.find(think_key);
    // Presence alone decides `timed`, matching result_line, which writes think only when timed is
    // set.
    game.timed = think != nullptr;
    if (think == nullptr) return true;
    if (think->kind != JsonValue::Kind::array || think->items.size() != seat_count)
        return refuse(problem, "bad think");
    for (int seat = 0; seat < seat_count; ++seat) {
        if (!read_seat_think(think->items[seat], game.think[seat], problem)) return false;
    }
    return true;
}

// The recorded position a game started from, which a seed's line does not name: its replay's
// hash and the tick, both or neither.
bool read_position(const JsonValue& line, GameResult& game, std::string& problem) {
    const bool has_replay = line.find("from_replay") != nullptr;
    // One of the two without the other is refused; with neither, the game is not from a recorded
    // position and nothing more is read.
    if (has_replay != (line.find("from_tick") != nullptr))
        return refuse(problem, "from_replay and from_tick come together");
    if (!has_replay) return true;
    std::string hash;
    if (!read_text(line, "from_replay", hash, problem)) return false;
    // The hash must parse into from_hash; after that the tick is read within [0, INT32_MAX].
    if (!parse_hash(hash, game.from_hash)) return refuse(problem, "bad from_replay");
    return read_integer(line, "from_tick", 0, INT32_MAX, game.from_tick, problem);
}

}  // namespace

bool is_label(const std::string& label) {
    if (label.empty()) return false;
    // Walks the label one UTF-8 character at a time; a length of 0 means bytes that do not decode,
    // which is refused like a control character.
    for (size_t at = 0; at < label.size();) {
        const Utf8Char c = read_utf8_char(label, at);
        if (c.length == 0 || is_control_char(c.code)) return false;
        at += static_cast<size_t>(c.length);
    }
    return true;
}

// Writes the keys in a fixed order, the seed through the unsigned writer so that all 64 bits
// survive.
std::string result_line(const GameResult& game) {
    std::string out;
    JsonObject line = begin_json_object(out);
    append_json_uint(json_field(line, "seed"), game.seed);
    append_json_int(json_field(line, "ticks"), game.ticks);
    append_json_int(json_field(line, "ticks_played"), game.ticks_played);
    append_json_int(json_field(line, "turn_ms"), game.turn_ms);
    append_json_int(json_field(line, "agent0_seat"), game.agent0_seat);
    append_pair(line, "labels", game.labels);
    append_pair(line, "agents", game.agents);
    append_pair(line, "score", game.score);
    // Outcomes are written as names, which read_result_line maps back with outcome_from_name.
    const std::string outcomes[seat_count] = {outcome_name(game.outcome[0]),
                                              outcome_name(game.outcome[1])};
    append_pair(line, "outcome", outcomes);
    append_pair(line, "fault_tick", game.fault_tick);
    append_pair(line, "misses", game.misses);
    append_pair(line, "differing_ticks", game.differing_ticks);
    append_pair(line, "sandboxed", game.sandboxed);
    if (!game.programs[0].empty() || !game.programs[1].empty())
        append_pair(line, "programs", game.programs);
    append_json_string(json_field(line, "replay_hash"), game.replay_hash);
    append_json_int(json_field(line, "elapsed_ms"), game.elapsed_ms);
    // Only for a game from a recorded position, so that a seed's line reads as it always did.
    if (game.from_tick >= 0) {
        append_json_string(json_field(line, "from_replay"), hash_text(game.from_hash));
        append_json_int(json_field(line, "from_tick"), game.from_tick);
    }
    if (game.timed) {
        JsonArray think = begin_json_array(json_field(line, think_key));
        for (const TurnTimes& times : game.think) append_think(json_item(think), times);
        end_json_array(think);
    }
    end_json_object(line);
    return out;
}

// The length cap is checked before any parsing, so an over-long line costs nothing to refuse.
bool read_result_line(const std::string& text, GameResult& game, std::string& problem) {
    problem.clear();
    if (text.size() > max_result_line)
        return refuse(problem, "line longer than " + std::to_string(max_result_line) + " bytes");
    JsonValue line;
    if (!read_json(text, line, problem) || !is_flat_object(line, problem)) return false;
    // The fields are read into a local value, and `game` is assigned only at the end, so a refused
    // line never leaves the caller's result half-filled.
    GameResult read{};
    std::string outcomes[seat_count];
    // The chain stops at the first failure, so the order of these reads decides which reason is
    // reported when a line has several faults.
    if (!read_seed(line, read.seed, problem) ||
        !read_integer(line, "ticks", 1, INT32_MAX, read.ticks, problem) ||
        !read_integer(line, "ticks_played", 0, INT32_MAX, read.ticks_played, problem) ||
        !read_integer(line, "turn_ms", 1, INT32_MAX, read.turn_ms, problem) ||
        !read_integer(line, "agent0_seat", 0, seat_count - 1, read.agent0_seat, problem) ||
        !read_texts(line, "labels", read.labels, problem) ||
        !read_texts(line, "agents", read.agents, problem) ||
        !read_integers(line, "score", INT32_MIN, INT32_MAX, read.score, problem) ||
        !read_texts(line, "outcome", outcomes, problem) ||
        !read_integers(line, "fault_tick", -1, INT32_MAX, read.fault_tick, problem) ||
        !read_integers(line, "misses", 0, INT32_MAX, read.misses, problem) ||
        !read_integers_or_zero(line, "differing_ticks", 0, INT32_MAX, read.differing_ticks,
                               problem) ||
        !read_integers_or_zero(line, "sandboxed", 0, 1, read.sandboxed, problem) ||
        !read_programs(line, read.programs, problem) ||
        !read_text(line, "replay_hash", read.replay_hash, problem) ||
        !read_integer(line, "elapsed_ms", 0, INT64_MAX, read.elapsed_ms, problem) ||
        !read_think(line, read, problem))
        return false;
    if (!read_position(line, read, problem)) return false;
    for (int seat = 0; seat < seat_count; ++seat) {
        if (!outcome_from_name(outcomes[seat], read.outcome[seat]))
            return refuse(problem, "unknown outcome \"" + outcomes[seat] + "\"");
    }
    // A game stopped before its last tick is refused with both counts, e.g. "a game cut short (120
    // of 500 ticks)".
    if (read.ticks_played != read.ticks) {
        return refuse(problem, "a game cut short (" + std::to_string(read.ticks_played) + " of " +
                                   std::to_string(read.ticks) + " ticks)");
    }
    for (const std::string& label : read.labels) {
        if (!is_label(label))
            return refuse(problem, "a label must be non-empty UTF-8 without control characters");
    }
    // Equal labels are refused, since the tally tells the two seats apart by their labels.
    if (read.labels[0] == read.labels[1]) return refuse(problem, "the two labels must differ");
    game = std::move(read);
    return true;
}
