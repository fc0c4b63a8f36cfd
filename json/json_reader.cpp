#include "json/json_reader.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_set>

#include "text/utf8.h"

namespace {

struct Reader {
    std::string_view text;
    bool keep;  // false: each value is checked and dropped; only the open objects' keys stay
    size_t at = 0;
    std::string problem;

    bool fail(const std::string& what) {
        if (problem.empty()) problem = what + " at column " + std::to_string(at + 1);
        return false;
    }
    bool more() const { return at < text.size(); }
    char peek() const { return more() ? text[at] : '\0'; }
    bool eat(char c) {
        if (!more() || text[at] != c) return false;
        ++at;
        return true;
    }
    void skip_space() {
        while (more() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }
    bool expect(char c) {
        skip_space();
        return eat(c) || fail(std::string("expected '") + c + "'");
    }
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_hex4(Reader& r, uint32_t& code) {
    code = 0;
    for (int k = 0; k < 4; ++k) {
        const int digit = hex_value(r.peek());
        if (!r.more() || digit < 0) return r.fail("bad \\u escape");
        code = code * 16 + static_cast<uint32_t>(digit);
        ++r.at;
    }
    return true;
}

// Printable ASCII other than the quote and the backslash: kept as it stands.
bool is_plain(char c) {
    return c >= 0x20 && c != '"' && c != '\\' && static_cast<unsigned char>(c) < 0x80;
}

bool read_string(Reader& r, std::string& out) {
    if (!r.eat('"')) return r.fail("expected a string");
    while (r.more()) {
        const size_t plain_from = r.at;  // a run of plain bytes goes in at once
        while (r.more() && is_plain(r.text[r.at])) ++r.at;
        out.append(r.text.substr(plain_from, r.at - plain_from));
        if (!r.more()) break;
        const char c = r.text[r.at++];
        if (c == '"') return true;
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) return r.fail("control character in a string");
        if (byte >= 0x80) {
            // Whole characters only: a page reads these bytes as UTF-8 too, and must see the
            // same keys and strings.
            const Utf8Char whole = read_utf8_char(r.text, --r.at);
            if (whole.length == 0) return r.fail("invalid UTF-8 in a string");
            out.append(r.text.substr(r.at, static_cast<size_t>(whole.length)));
            r.at += static_cast<size_t>(whole.length);
            continue;
        }
        if (!r.more()) break;  // `c` is a backslash, here the last byte
        const char e = r.text[r.at++];
        static constexpr char plain[] = "\"\\/bfnrt";
        static constexpr char meant[] = "\"\\/\b\f\n\r\t";
        if (e != 'u') {
            const char* known = e == '\0' ? nullptr : std::strchr(plain, e);
            if (known == nullptr) return r.fail("unknown escape");
            out += meant[known - plain];
            continue;
        }
        uint32_t code = 0;
        if (!read_hex4(r, code)) return false;
        if (code >= 0xDC00 && code < 0xE000) return r.fail("lone low surrogate");
        if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low = 0;
            if (!r.eat('\\') || !r.eat('u') || !read_hex4(r, low) || low < 0xDC00 || low >= 0xE000)
                return r.fail("lone high surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
    }
    return r.fail("unterminated string");
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
bool read_number(Reader& r, std::string& out) {
    const size_t start = r.at;
    r.eat('-');
    if (r.eat('0')) {
        if (is_digit(r.peek())) return r.fail("bad number (a leading zero)");
    } else if (is_digit(r.peek())) {
        while (is_digit(r.peek())) ++r.at;
    } else {
        return r.fail("bad number");
    }
    if (r.eat('.')) {
        if (!is_digit(r.peek())) return r.fail("bad number");
        while (is_digit(r.peek())) ++r.at;
    }
    if (r.eat('e') || r.eat('E')) {
        if (!r.eat('+')) r.eat('-');
        if (!is_digit(r.peek())) return r.fail("bad number");
        while (is_digit(r.peek())) ++r.at;
    }
    out.assign(r.text.substr(start, r.at - start));
    return true;
}

bool read_word(Reader& r, const char* word) {
    const size_t length = std::strlen(word);
    if (r.text.substr(r.at, length) != word) return r.fail("unknown word");
    r.at += length;
    return true;
}

bool read_value(Reader& r, JsonValue& value, int depth);

// Where the next item or field value is read: appended to `items`, or, when values are not
// kept, into `dropped`, emptied first.
JsonValue& next_slot(const Reader& r, std::vector<JsonValue>& items, JsonValue& dropped) {
    if (r.keep) return items.emplace_back();
    dropped.text.clear();
    dropped.items.clear();
    dropped.keys.clear();
    return dropped;
}

bool read_array(Reader& r, JsonValue& array, int depth) {
    ++r.at;
    array.kind = JsonValue::Kind::array;
    r.skip_space();
    if (r.eat(']')) return true;
    JsonValue dropped;
    do {
        if (!read_value(r, next_slot(r, array.items, dropped), depth + 1)) return false;
        r.skip_space();
    } while (r.eat(','));
    return r.expect(']');
}

// The objects the host writes have a few keys, which a scan checks fastest; past this many a
// hash set keeps an object of any size from costing quadratic time.
constexpr size_t keys_scanned = 16;

// An object's keys by their place in its list, which may grow (and move) while they are held.
struct KeyHash {
    const std::vector<std::string>* keys;
    size_t operator()(size_t k) const { return std::hash<std::string>{}((*keys)[k]); }
};
struct KeyEqual {
    const std::vector<std::string>* keys;
    bool operator()(size_t a, size_t b) const { return (*keys)[a] == (*keys)[b]; }
};
using KeySet = std::unordered_set<size_t, KeyHash, KeyEqual>;

// Whether the object's last key is one of the keys before it.
bool repeats_a_key(const std::vector<std::string>& keys, std::optional<KeySet>& large) {
    const size_t last = keys.size() - 1;
    if (keys.size() <= keys_scanned) {
        for (size_t k = 0; k < last; ++k)
            if (keys[k] == keys[last]) return true;
        return false;
    }
    if (!large) {
        large.emplace(2 * keys.size(), KeyHash{&keys}, KeyEqual{&keys});
        for (size_t k = 0; k < last; ++k) large->insert(k);
    }
    return !large->insert(last).second;
}

// A key as a message names it: quoted, and only its start when it is long.
std::string quoted_key(const std::string& key) {
    constexpr size_t most = 40;
    if (key.size() <= most) return '"' + key + '"';
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
    return '"' + key.substr(0, cut) + "\"...";
}

// A key written twice in one object is refused: readers that keep the first and readers that
// keep the last (a browser's JSON.parse) would otherwise read two different documents.
bool read_object(Reader& r, JsonValue& object, int depth) {
    ++r.at;
    object.kind = JsonValue::Kind::object;
    r.skip_space();
    if (r.eat('}')) return true;
    std::optional<KeySet> large;
    JsonValue dropped;
    do {
        r.skip_space();
        const size_t key_at = r.at;
        if (!read_string(r, object.keys.emplace_back())) return false;
        if (repeats_a_key(object.keys, large)) {
            r.at = key_at;
            return r.fail("duplicate key " + quoted_key(object.keys.back()));
        }
        if (!r.expect(':')) return false;
        if (!read_value(r, next_slot(r, object.items, dropped), depth + 1)) return false;
        r.skip_space();
    } while (r.eat(','));
    return r.expect('}');
}

bool read_value(Reader& r, JsonValue& value, int depth) {
    if (depth > json_max_depth) return r.fail("nested too deep");
    r.skip_space();
    const char c = r.peek();
    if (!r.more()) return r.fail("expected a value");
    switch (c) {
        case '"':
            value.kind = JsonValue::Kind::string;
            return read_string(r, value.text);
        case 't':
        case 'f':
            value.kind = JsonValue::Kind::boolean;
            value.boolean = c == 't';
            return read_word(r, c == 't' ? "true" : "false");
        case 'n':
            value.kind = JsonValue::Kind::null;
            return read_word(r, "null");
        case '[':
            return read_array(r, value, depth);
        case '{':
            return read_object(r, value, depth);
        default:
            value.kind = JsonValue::Kind::number;
            return read_number(r, value.text);
    }
}

// One value and nothing but white space around it.
bool read_whole(std::string_view text, bool keep, JsonValue& value, std::string& problem) {
    Reader r{text, keep, 0, {}};
    value = JsonValue{};
    bool ok = read_value(r, value, 0);
    if (ok) {
        r.skip_space();
        ok = !r.more() || r.fail("text after the value");
    }
    problem = r.problem;
    return ok;
}

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
    if (kind != Kind::object) return nullptr;
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k] == key) return &items[k];
    return nullptr;
}

bool read_json(std::string_view text, JsonValue& value, std::string& problem) {
    return read_whole(text, true, value, problem);
}

bool check_json(std::string_view text, std::string& problem) {
    JsonValue dropped;
    return read_whole(text, false, dropped, problem);
}
