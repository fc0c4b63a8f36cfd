/*
 * Renders a CommandLine table as wrapped usage and help text and reads argv against it, passing
 * each option's value to its take function along with the caller's settings pointer. Parsing stops
 * at the first problem and leaves the message in problem; whatever earlier takes stored stays in
 * settings. report_command_line then prints the help, or the problem with the usage.
 */
#include "apps/command_line/command_line.h"

#include <algorithm>
#include <cstdio>

namespace {

// The option's index in the table, or -1.
int find_option(const CommandLine& line, const std::string& name) {
    for (int k = 0; k < line.option_count; ++k)
        if (name == line.options[k].name) return k;
    return -1;
}

// "--name" or "-o"; a lone "-" is an operand.
bool is_option(const char* word) {
    // word[1] is read only after word[0] is '-', so even an empty word stays in bounds.
    return word[0] == '-' && word[1] != '\0';
}

// An option's word: its name, and the value after '=' when a long option carries one
// ("--seed=7"; "--out=" carries an empty one). Null when it carries none.
struct OptionWord {
    std::string name;
    const char* attached;
};

OptionWord split_option_word(const char* word) {
    // Only a word starting "--" is split at '='; "-o=x" is looked up whole as a name.
    const char* equals = word[1] == '-' ? std::strchr(word, '=') : nullptr;
    if (equals == nullptr) return {word, nullptr};
    return {std::string(word, equals), equals + 1};
}

bool is_help(const std::string& name) {
    return name == "--help" || name == "-h";
}

}  // namespace

std::string usage_text(const CommandLine& line) {
    constexpr size_t width = 92;
    std::string lead = "usage: ";
    lead.append(line.program).append(" ");
    std::string out = lead;
    out.append(line.operands);
    size_t line_start = 0;
    for (int k = 0; k < line.option_count; ++k) {
        const CommandOption& option = line.options[k];
        std::string item = "[";
        item.append(option.name);
        if (option.value != nullptr) item.append(" ").append(option.value);
        item.append(option.given == Given::as_list      ? "...]"
                    : option.given == Given::repeatedly ? "]..."
                                                        : "]");
        // Wraps before an item when the line, a space and the item would pass width. line_start is
        // placed lead.size() before the end, so the indent counts: after a wrap under "usage:
        // tamo_decide " the line already measures 19.
        if (out.size() - line_start + 1 + item.size() > width) {
            out.append("\n").append(lead.size(), ' ');
            line_start = out.size() - lead.size();
        } else if (out.back() != ' ') {
            out.push_back(' ');
        }
        out.append(item);
    }
    out.append("\n").append(line.about).append("\n\noptions:\n");
    for (int k = 0; k < line.option_count; ++k) {
        const CommandOption& option = line.options[k];
        out.append("  ").append(option.name);
        if (option.value != nullptr) out.append(" ").append(option.value);
        if (option.given == Given::as_list) out.append("...");
        if (option.given == Given::repeatedly) out.append("  (repeatable)");
        out.append("\n");
        // Each line of the help, indented under its option.
        const std::string help = option.help;
        // min turns npos into the end of the text, and at then passes size, so a final line needs
        // no '\n'.
        for (size_t at = 0; at < help.size();) {
            const size_t end = std::min(help.find('\n', at), help.size());
            out.append("      ").append(help, at, end - at).append("\n");
            at = end + 1;
        }
    }
    return out;
}

Parsed parse_command_line(const CommandLine& line, int argc, char** argv, void* settings,
                          std::vector<std::string>& operands, std::string& problem) {
    problem.clear();
    // Only value options are marked, and only to refuse a second value for Given::once; a flag may
    // repeat.
    std::vector<bool> given(static_cast<size_t>(line.option_count), false);
    for (int i = 1; i < argc; ++i) {
        if (!is_option(argv[i])) {
            operands.push_back(argv[i]);
            continue;
        }
        const OptionWord word = split_option_word(argv[i]);
        const std::string& name = word.name;
        const bool help = is_help(name);
        // Help is matched before the table, so it needs no entry in it. It ends parsing at once,
        // though options before it were already taken.
        const int index = help ? -1 : find_option(line, name);
        if (!help && index < 0) {
            problem = "unknown option " + name;
            return Parsed::bad;
        }
        const bool flag = help || line.options[index].value == nullptr;
        if (flag && word.attached != nullptr) {
            problem = name + " takes no value";
            return Parsed::bad;
        }
        if (help) return Parsed::help;
        const CommandOption& option = line.options[index];
        if (flag) {
            option.take(settings, nullptr);
            continue;
        }
        // A second value would silently replace the first.
        if (given[index] && option.given == Given::once) {
            problem = name + " given twice";
            return Parsed::bad;
        }
        given[index] = true;
        std::vector<const char*> values;
        // For "--tally=a b c" the list is a, b, c: an attached value comes first, then a list adds
        // the following non-option words. A single value is the next word, whatever it starts
        // with.
        if (word.attached != nullptr) {
            values.push_back(word.attached);
        } else if (option.given != Given::as_list && i + 1 < argc) {
            values.push_back(argv[++i]);
        }
        while (option.given == Given::as_list && i + 1 < argc && !is_option(argv[i + 1])) {
            values.push_back(argv[++i]);
        }
        // Reached by a value option that is last in argv, or by a list followed straight by an
        // option.
        if (values.empty()) {
            problem = "missing value after " + name;
            return Parsed::bad;
        }
        for (const char* value : values) {
            // The first refused value stops parsing; values before it have already been stored.
            if (option.take(settings, value)) continue;
            problem =
                *value == '\0' ? "empty value for " + name : "bad value for " + name + ": " + value;
            return Parsed::bad;
        }
    }
    return Parsed::ok;
}

int report_command_line(const CommandLine& line, Parsed parsed, const std::string& problem) {
    if (parsed == Parsed::help) {
        std::fputs(usage_text(line).c_str(), stdout);
        return 0;
    }
    std::fprintf(stderr, "%s: %s\n%s", line.program, problem.c_str(), usage_text(line).c_str());
    return 2;
}

// index is written only on a match: "on" among {"auto", "on", "off"} gives 1.
bool parse_choice(const char* text, std::initializer_list<const char*> choices, int& index) {
    int k = 0;
    for (const char* choice : choices) {
        if (std::strcmp(text, choice) == 0) {
            index = k;
            return true;
        }
        ++k;
    }
    return false;
}
