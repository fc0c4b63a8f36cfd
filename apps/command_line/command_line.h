// A program's command line declared once: one table of options gives the usage text, the
// parsing and the errors, the same way for every program.
#pragma once

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// How often an option that takes a value may be given: once; again for each value (--agent A
// --agent B); or as a list of every word up to the next option (--tally FILE...).
enum class Given { once, repeatedly, as_list };

// One option. `take` stores its value (null for a flag) into the program's settings and
// says whether the value was good; an option given repeatedly or as a list has `take` see
// every value, in order.
struct CommandOption {
    const char* name;   // "--seed"
    const char* value;  // what it takes, for the usage text ("N"); null for a flag
    const char* help;   // one or more lines, without the final line end
    bool (*take)(void* settings, const char* value);
    Given given = Given::once;
};

struct CommandLine {
    const char* program;   // "tamo_match"
    const char* operands;  // what comes besides the options, for the usage ("homing|chase FILE")
    const char* about;     // what the program does, a few lines
    const CommandOption* options;
    int option_count;
};

// "usage: PROGRAM OPERANDS [--a N] [--b]..." wrapped, the about text and one entry per option.
std::string usage_text(const CommandLine& line);

enum class Parsed { ok, help, bad };

// Reads argv[1..] into `settings` through the table; words that are not options go to
// `operands`. An option's value is the word after it, whatever it begins with (--sprt
// -1.75,0.25), or what follows '=' in a long option's word (--seed=7); a list's values run up
// to the next option. --help or -h where an option may stand asks for help. bad with a
// message for a person, naming the option, in `problem`.
Parsed parse_command_line(const CommandLine& line, int argc, char** argv, void* settings,
                          std::vector<std::string>& operands, std::string& problem);

// Prints the usage on standard output for help (0), or the problem and the usage on
// standard error (2); the exit code.
int report_command_line(const CommandLine& line, Parsed parsed, const std::string& problem);

// A whole number in [low, high].
template <typename T>
bool parse_number(const char* text, T low, T high, T& value) {
    T parsed{};
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, parsed);
    if (result.ec != std::errc() || result.ptr != end || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// One of `choices`; its index in `index`.
bool parse_choice(const char* text, std::initializer_list<const char*> choices, int& index);
