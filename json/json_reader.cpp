#include "json/json_reader.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "text/utf8.h"

namespace {

struct Reader {
    std::string_view text;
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

bool read_string(Reader& r, std::string& out) {
    if (!r.eat('"')) return r.fail("expected a string");
    while (r.more()) {
        const char c = r.text[r.at++];
        if (c == '"') return true;
        if (static_cast<unsigned char>(c) < 0x20) return r.fail("control character in a string");
        if (c != '\\') {
            out += c;
            continue;
        }
        if (!r.more()) break;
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
            ++r.at;
            value.kind = JsonValue::Kind::array;
            r.skip_space();
            if (r.eat(']')) return true;
            do {
                value.items.emplace_back();
                if (!read_value(r, value.items.back(), depth + 1)) return false;
                r.skip_space();
            } while (r.eat(','));
            return r.expect(']');
        case '{':
            ++r.at;
            value.kind = JsonValue::Kind::object;
            r.skip_space();
            if (r.eat('}')) return true;
            do {
                r.skip_space();
                value.keys.emplace_back();
                if (!read_string(r, value.keys.back()) || !r.expect(':')) return false;
                value.items.emplace_back();
                if (!read_value(r, value.items.back(), depth + 1)) return false;
                r.skip_space();
            } while (r.eat(','));
            return r.expect('}');
        default:
            value.kind = JsonValue::Kind::number;
            return read_number(r, value.text);
    }
}

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
    if (kind != Kind::object) return nullptr;
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k] == key) return &items[k];
    return nullptr;
}

bool read_json(std::string_view text, JsonValue& value, std::string& problem) {
    Reader r{text, 0, {}};
    value = JsonValue{};
    bool ok = read_value(r, value, 0);
    if (ok) {
        r.skip_space();
        ok = !r.more() || r.fail("text after the value");
    }
    problem = r.problem;
    return ok;
}
