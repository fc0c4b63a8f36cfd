#include "host/match/results_file.h"

#include <charconv>
#include <cstring>
#include <map>
#include <tuple>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace {

// ---- writing

void append_pair(std::string& out, const char* key, const std::string (&values)[seat_count]) {
    out += ',';
    append_json_key(out, key);
    out += '[';
    append_json_string(out, values[0]);
    out += ',';
    append_json_string(out, values[1]);
    out += ']';
}

void append_pair(std::string& out, const char* key, const int32_t (&values)[seat_count]) {
    out += ',';
    append_json_key(out, key);
    append_json_ints(out, values);
}

// ---- reading: one flat object of strings, integers and arrays of those

constexpr size_t max_fields = 32;
constexpr size_t max_items = 8;

struct Scalar {
    bool is_string;
    std::string text;  // the decoded string, or the number as written
};
struct Field {
    std::string key;
    bool is_array;
    std::vector<Scalar> items;  // one for a scalar
};

// A number of the result: an integer as JSON writes it, at most 20 digits.
bool is_integer_text(const std::string& text) {
    const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t count = text.size() - digits;
    if (count == 0 || count > 20) return false;
    for (size_t k = digits; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    return true;
}

bool read_scalar(const JsonValue& value, const std::string& key, Scalar& scalar,
                 std::string& problem) {
    scalar.is_string = value.kind == JsonValue::Kind::string;
    scalar.text = value.text;
    if (scalar.is_string || (value.kind == JsonValue::Kind::number && is_integer_text(value.text)))
        return true;
    problem = value.kind == JsonValue::Kind::number ? "bad number in " + key : "bad " + key;
    return false;
}

bool read_object(const std::string& line, std::vector<Field>& fields, std::string& problem) {
    JsonValue object;
    if (!read_json(line, object, problem)) return false;
    if (object.kind != JsonValue::Kind::object) {
        problem = "not an object";
        return false;
    }
    if (object.items.size() > max_fields) {
        problem = "too many fields";
        return false;
    }
    for (size_t k = 0; k < object.items.size(); ++k) {
        Field field{object.keys[k], object.items[k].kind == JsonValue::Kind::array, {}};
        for (const Field& other : fields) {
            if (other.key == field.key) {
                problem = "field \"" + field.key + "\" twice";
                return false;
            }
        }
        const std::vector<JsonValue> one{object.items[k]};
        const std::vector<JsonValue>& values = field.is_array ? object.items[k].items : one;
        if (values.size() > max_items) {
            problem = "too many items in " + field.key;
            return false;
        }
        for (const JsonValue& value : values) {
            field.items.emplace_back();
            if (!read_scalar(value, field.key, field.items.back(), problem)) return false;
        }
        fields.push_back(std::move(field));
    }
    return true;
}

// ---- the fields of a result

struct Fields {
    const std::vector<Field>& list;
    std::string& problem;

    const Field* find(const char* key, bool is_array) {
        for (const Field& f : list) {
            if (f.key != key) continue;
            if (f.is_array == is_array) return &f;
            if (problem.empty()) problem = std::string("bad ") + key;
            return nullptr;
        }
        if (problem.empty()) problem = std::string("no ") + key;
        return nullptr;
    }
    bool number(const Scalar& s, const char* key, int64_t low, int64_t high, int64_t& value) {
        int64_t parsed = 0;
        const char* end = s.text.data() + s.text.size();
        const auto result = std::from_chars(s.text.data(), end, parsed);
        if (s.is_string || result.ec != std::errc() || result.ptr != end || parsed < low ||
            parsed > high) {
            if (problem.empty()) problem = std::string("bad ") + key;
            return false;
        }
        value = parsed;
        return true;
    }
    template <typename T>
    bool integer(const char* key, int64_t low, int64_t high, T& value) {
        const Field* f = find(key, false);
        int64_t parsed = 0;
        if (f == nullptr || !number(f->items[0], key, low, high, parsed)) return false;
        value = static_cast<T>(parsed);
        return true;
    }
    bool seed(uint64_t& value) {
        const Field* f = find("seed", false);
        if (f == nullptr) return false;
        const std::string& text = f->items[0].text;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!f->items[0].is_string && result.ec == std::errc() &&
            result.ptr == text.data() + text.size())
            return true;
        if (problem.empty()) problem = "bad seed";
        return false;
    }
    bool text(const char* key, std::string& value) {
        const Field* f = find(key, false);
        if (f == nullptr) return false;
        if (!f->items[0].is_string) {
            if (problem.empty()) problem = std::string("bad ") + key;
            return false;
        }
        value = f->items[0].text;
        return true;
    }
    const Field* pair(const char* key, bool strings) {
        const Field* f = find(key, true);
        if (f == nullptr) return nullptr;
        if (f->items.size() != seat_count || f->items[0].is_string != strings ||
            f->items[1].is_string != strings) {
            if (problem.empty()) problem = std::string("bad ") + key;
            return nullptr;
        }
        return f;
    }
    bool texts(const char* key, std::string (&values)[seat_count]) {
        const Field* f = pair(key, true);
        if (f == nullptr) return false;
        for (int seat = 0; seat < seat_count; ++seat) values[seat] = f->items[seat].text;
        return true;
    }
    // As integers(), but a line without the field gives zeros.
    bool integers_or_zero(const char* key, int64_t low, int64_t high,
                          int32_t (&values)[seat_count]) {
        for (const Field& f : list) {
            if (f.key == key) return integers(key, low, high, values);
        }
        values[0] = values[1] = 0;
        return true;
    }
    bool integers(const char* key, int64_t low, int64_t high, int32_t (&values)[seat_count]) {
        const Field* f = pair(key, false);
        int64_t parsed[seat_count] = {};
        if (f == nullptr || !number(f->items[0], key, low, high, parsed[0]) ||
            !number(f->items[1], key, low, high, parsed[1]))
            return false;
        for (int seat = 0; seat < seat_count; ++seat)
            values[seat] = static_cast<int32_t>(parsed[seat]);
        return true;
    }
};

bool outcome_from_name(const std::string& name, Outcome& outcome) {
    for (int k = 0; k < outcome_count; ++k) {
        if (name == outcome_name(static_cast<Outcome>(k))) {
            outcome = static_cast<Outcome>(k);
            return true;
        }
    }
    return false;
}

std::string place(const ResultsSource& source, int line) {
    return source.name + ":" + std::to_string(line);
}

}  // namespace

GameResult game_result(const MatchReport& report, const MatchSettings& settings,
                       const std::string (&labels)[seat_count], int agent0_seat) {
    GameResult game{};
    game.seed = report.seed;
    game.ticks = settings.ticks;
    game.ticks_played = report.ticks_played;
    game.turn_ms = settings.turn_ms;
    game.agent0_seat = agent0_seat;
    for (int seat = 0; seat < seat_count; ++seat) {
        game.labels[seat] = labels[seat];
        game.agents[seat] = settings.agents[seat];
        game.score[seat] = report.score[seat];
        game.outcome[seat] = report.teams[seat].outcome;
        game.fault_tick[seat] = report.teams[seat].fault_tick;
        game.misses[seat] = report.counts[seat].behaviour.misses;
        game.differing_ticks[seat] = report.teams[seat].differing_count;
        game.sandboxed[seat] = report.teams[seat].sandboxed ? 1 : 0;
    }
    game.replay_hash = report.replay_hash;
    game.elapsed_ms = report.elapsed_ms;
    return game;
}

std::string result_line(const GameResult& game) {
    std::string out = "{\"seed\":" + std::to_string(game.seed);
    out += ",\"ticks\":" + std::to_string(game.ticks);
    out += ",\"ticks_played\":" + std::to_string(game.ticks_played);
    out += ",\"turn_ms\":" + std::to_string(game.turn_ms);
    out += ",\"agent0_seat\":" + std::to_string(game.agent0_seat);
    append_pair(out, "labels", game.labels);
    append_pair(out, "agents", game.agents);
    append_pair(out, "score", game.score);
    const std::string outcomes[seat_count] = {outcome_name(game.outcome[0]),
                                              outcome_name(game.outcome[1])};
    append_pair(out, "outcome", outcomes);
    append_pair(out, "fault_tick", game.fault_tick);
    append_pair(out, "misses", game.misses);
    append_pair(out, "differing_ticks", game.differing_ticks);
    append_pair(out, "sandboxed", game.sandboxed);
    out += ",\"replay_hash\":";
    append_json_string(out, game.replay_hash);
    out += ",\"elapsed_ms\":" + std::to_string(game.elapsed_ms);
    out += '}';
    return out;
}

bool read_result_line(const std::string& line, GameResult& game, std::string& problem) {
    problem.clear();
    if (line.size() > max_result_line) {
        problem = "line longer than " + std::to_string(max_result_line) + " bytes";
        return false;
    }
    std::vector<Field> list;
    if (!read_object(line, list, problem)) return false;
    GameResult read{};
    Fields f{list, problem};
    std::string outcomes[seat_count];
    if (!f.seed(read.seed) || !f.integer("ticks", 1, INT32_MAX, read.ticks) ||
        !f.integer("ticks_played", 0, INT32_MAX, read.ticks_played) ||
        !f.integer("turn_ms", 1, INT32_MAX, read.turn_ms) ||
        !f.integer("agent0_seat", 0, seat_count - 1, read.agent0_seat) ||
        !f.texts("labels", read.labels) || !f.texts("agents", read.agents) ||
        !f.integers("score", INT32_MIN, INT32_MAX, read.score) || !f.texts("outcome", outcomes) ||
        !f.integers("fault_tick", -1, INT32_MAX, read.fault_tick) ||
        !f.integers("misses", 0, INT32_MAX, read.misses) ||
        !f.integers_or_zero("differing_ticks", 0, INT32_MAX, read.differing_ticks) ||
        !f.integers_or_zero("sandboxed", 0, 1, read.sandboxed) ||
        !f.text("replay_hash", read.replay_hash) ||
        !f.integer("elapsed_ms", 0, INT64_MAX, read.elapsed_ms))
        return false;
    for (int seat = 0; seat < seat_count; ++seat) {
        if (!outcome_from_name(outcomes[seat], read.outcome[seat])) {
            problem = "unknown outcome \"" + outcomes[seat] + "\"";
            return false;
        }
    }
    if (read.ticks_played != read.ticks) {
        problem = "a game cut short (" + std::to_string(read.ticks_played) + " of " +
                  std::to_string(read.ticks) + " ticks)";
        return false;
    }
    if (read.labels[0].empty() || read.labels[0] == read.labels[1]) {
        problem = "the two labels must differ and not be empty";
        return false;
    }
    game = std::move(read);
    return true;
}

Tally tally_results(const std::vector<ResultsSource>& sources) {
    Tally tally;
    std::string pairing[seat_count];  // the two labels of the first game read
    // Where each game was first read, by what makes it the same game.
    using Key = std::tuple<std::string, std::string, uint64_t, int32_t, int32_t>;
    std::map<Key, std::string> seen;
    for (const ResultsSource& source : sources) {
        std::vector<GameResult> games;
        std::vector<Key> keys;
        bool refused = false;
        int line_number = 0;
        for (size_t at = 0; at < source.text.size() && !refused;) {
            size_t end = source.text.find('\n', at);
            if (end == std::string::npos) end = source.text.size();
            std::string line = source.text.substr(at, end - at);
            at = end + 1;
            ++line_number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            GameResult game;
            std::string problem;
            if (!read_result_line(line, game, problem)) {
                tally.problems.push_back(place(source, line_number) + ": " + problem);
                continue;
            }
            if (pairing[0].empty()) {
                pairing[0] = game.labels[game.agent0_seat];
                pairing[1] = game.labels[1 - game.agent0_seat];
            }
            const bool same_pairing =
                (game.labels[0] == pairing[0] && game.labels[1] == pairing[1]) ||
                (game.labels[0] == pairing[1] && game.labels[1] == pairing[0]);
            if (!same_pairing) {
                tally.problems.push_back(place(source, line_number) + ": a game of \"" +
                                         game.labels[0] + "\" against \"" + game.labels[1] +
                                         "\", not of \"" + pairing[0] + "\" against \"" +
                                         pairing[1] + "\": the whole file is left out");
                refused = true;
                continue;
            }
            const Key key{game.labels[0], game.labels[1], game.seed, game.ticks, game.turn_ms};
            const auto [first, fresh] = seen.emplace(key, place(source, line_number));
            if (!fresh) {
                tally.problems.push_back(place(source, line_number) + ": the same game as " +
                                         first->second + " (seed " + std::to_string(game.seed) +
                                         "): counted once");
                continue;
            }
            games.push_back(std::move(game));
            keys.push_back(key);
        }
        if (refused) {
            for (const Key& key : keys) seen.erase(key);
            continue;
        }
        for (GameResult& game : games) tally.games.push_back(std::move(game));
    }
    return tally;
}
