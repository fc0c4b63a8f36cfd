#include "apps/command_line/command_line.h"

#include <algorithm>
#include <cstdio>

namespace {

const CommandOption* find_option(const CommandLine& line, const char* name) {
    for (int k = 0; k < line.option_count; ++k)
        if (std::strcmp(line.options[k].name, name) == 0) return &line.options[k];
    return nullptr;
}

// "--name" or "-o"; a lone "-" is an operand.
bool is_option(const char* word) {
    return word[0] == '-' && word[1] != '\0';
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
        item.append(option.takes_list ? "...]" : "]");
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
        out.append("\n");
        // Each line of the help, indented under its option.
        const std::string help = option.help;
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
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) return Parsed::help;
        if (!is_option(word)) {
            operands.push_back(word);
            continue;
        }
        const CommandOption* option = find_option(line, word);
        if (option == nullptr) {
            problem = std::string("unknown option ") + word;
            return Parsed::bad;
        }
        if (option->value == nullptr) {
            option->take(settings, nullptr);
            continue;
        }
        if (i + 1 >= argc || (is_option(argv[i + 1]) && !option->takes_list)) {
            problem = std::string("missing value after ") + word;
            return Parsed::bad;
        }
        int taken = 0;
        do {
            const char* value = argv[++i];
            if (!option->take(settings, value)) {
                problem = std::string("bad value for ") + word + ": " + value;
                return Parsed::bad;
            }
            ++taken;
        } while (option->takes_list && i + 1 < argc && !is_option(argv[i + 1]));
        if (taken == 0) {
            problem = std::string("missing value after ") + word;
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
