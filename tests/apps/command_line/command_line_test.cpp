// The command line's lexer and usage text, through a small table with one option of each
// kind: what each word becomes, in order, and the problem a person is told.
#include "apps/command_line/command_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// A failure names the outcome.
static void PrintTo(Parsed parsed, std::ostream* out) {
    *out << (parsed == Parsed::ok ? "ok" : parsed == Parsed::help ? "help" : "bad");
}

namespace {

// What the table's options were given, "NAME VALUE" (or NAME for a flag) in order.
using Taken = std::vector<std::string>;

// Records every option the lexer hands over and accepts it, so Taken shows what was delivered and
// in what order. A null value, which a flag gets, is recorded as the bare name.
bool note(void* settings, const char* name, const char* value) {
    static_cast<Taken*>(settings)->push_back(value ? std::string(name) + " " + value : name);
    return true;
}

// Refused, as a program's own parsers refuse: an empty text, a number out of range.
bool note_text(void* settings, const char* name, const char* value) {
    // Records the value before judging it, so a refused value still appears in Taken. For example,
    // --out= records "--out " and returns false because the text is empty.
    note(settings, name, value);
    return *value != '\0';
}

// Records the value first, then accepts only what parse_number reads within -100 to 100. So -5 is
// taken, while -500 is recorded and then refused, and the lexer reports "bad value for --offset:
// -500".
bool note_offset(void* settings, const char* value) {
    int offset = 0;
    note(settings, "--offset", value);
    return parse_number<int>(value, -100, 100, offset);
}

// One option of each kind the lexer tells apart: single values (--seed, --sprt, --offset, --out),
// a short option (-o), a flag with no value name (--json), a repeatable option and a list. The
// usage line lists them in this order.
const CommandOption test_options[] = {
    {"--seed", "N", "a single value", [](void* s, const char* v) { return note(s, "--seed", v); }},
    {"--sprt", "ELO0,ELO1", "a single value",
     [](void* s, const char* v) { return note(s, "--sprt", v); }},
    {"--offset", "N", "a number from -100 to 100", note_offset},
    {"--out", "DIR", "a text that may not be empty",
     [](void* s, const char* v) { return note_text(s, "--out", v); }},
    {"-o", "FILE", "a short option", [](void* s, const char* v) { return note(s, "-o", v); }},
    {"--json", nullptr, "a flag", [](void* s, const char* v) { return note(s, "--json", v); }},
    {"--agent", "LABEL=PATH", "repeatable",
     [](void* s, const char* v) { return note(s, "--agent", v); }, Given::repeatedly},
    {"--tally", "FILE", "a list", [](void* s, const char* v) { return note(s, "--tally", v); },
     Given::as_list},
};

// The program name and operand text open the usage line. The count comes from the array, so adding
// an option needs no other edit.
const CommandLine test_line{"tamo_test", "[FILE]", "Takes options of every kind.", test_options,
                            static_cast<int>(std::size(test_options))};

// One command line and everything the lexer must produce from it. taken, operands and problem are
// compared whole, so a case also fixes what was recorded before the lexer stopped.
struct LexCase {
    const char* what;
    std::vector<std::string> words;  // after the program's name
    Parsed parsed;
    Taken taken;  // everything taken before the end or the problem
    std::vector<std::string> operands;
    std::string problem;
};

// A single-valued option consumes the next word even when it begins with '-' or looks like an
// option, --help included. Only a list stops at a word that begins with '-': in '--tally x -1' the
// list ends after x, and -1 is then read as an unknown option.
const LexCase lex_cases[] = {
    {"a value that begins with '-'",
     {"--sprt", "-1.75,0.25", "--seed", "7"},
     Parsed::ok,
     {"--sprt -1.75,0.25", "--seed 7"},
     {},
     ""},
    {"a negative number", {"--offset", "-5"}, Parsed::ok, {"--offset -5"}, {}, ""},
    {"a negative number out of range",
     {"--offset", "-500"},
     Parsed::bad,
     {"--offset -500"},
     {},
     "bad value for --offset: -500"},
    {"a value that looks like an option",
     {"--out", "--json"},
     Parsed::ok,
     {"--out --json"},
     {},
     ""},
    {"'-' as a value", {"-o", "-"}, Parsed::ok, {"-o -"}, {}, ""},
    {"--option=value", {"--sprt=-1.75,0.25"}, Parsed::ok, {"--sprt -1.75,0.25"}, {}, ""},
    {"--option=value split at the first '='",
     {"--out=runs/a=b"},
     Parsed::ok,
     {"--out runs/a=b"},
     {},
     ""},
    {"--option= is an empty value",
     {"--out="},
     Parsed::bad,
     {"--out "},
     {},
     "empty value for --out"},
    {"an empty word as a value",
     {"--out", ""},
     Parsed::bad,
     {"--out "},
     {},
     "empty value for --out"},
    {"an empty value where one is accepted", {"--seed="}, Parsed::ok, {"--seed "}, {}, ""},
    {"a short option carries no '='", {"-o=x"}, Parsed::bad, {}, {}, "unknown option -o=x"},
    {"a flag given =value", {"--json=1"}, Parsed::bad, {}, {}, "--json takes no value"},
    {"a flag given an empty =", {"--json="}, Parsed::bad, {}, {}, "--json takes no value"},
    {"a flag given twice is harmless",
     {"--json", "--json"},
     Parsed::ok,
     {"--json", "--json"},
     {},
     ""},
    {"a single option given twice",
     {"--seed", "1", "--json", "--seed", "2"},
     Parsed::bad,
     {"--seed 1", "--json"},
     {},
     "--seed given twice"},
    {"a single option given twice, once with '='",
     {"--sprt=0,5", "--sprt", "-1,3"},
     Parsed::bad,
     {"--sprt 0,5"},
     {},
     "--sprt given twice"},
    {"a short option given twice",
     {"-o", "a", "-o", "b"},
     Parsed::bad,
     {"-o a"},
     {},
     "-o given twice"},
    {"a repeatable option kept in order",
     {"--agent", "b=2", "--json", "--agent=a=1", "--agent", "c=3"},
     Parsed::ok,
     {"--agent b=2", "--json", "--agent a=1", "--agent c=3"},
     {},
     ""},
    {"a list up to the next option",
     {"--tally", "x.jsonl", "y.jsonl", "--json", "z"},
     Parsed::ok,
     {"--tally x.jsonl", "--tally y.jsonl", "--json"},
     {"z"},
     ""},
    {"a list given again goes on",
     {"--tally", "x", "--seed", "3", "--tally", "y"},
     Parsed::ok,
     {"--tally x", "--seed 3", "--tally y"},
     {},
     ""},
    {"a list started with '='",
     {"--tally=x", "y", "--json"},
     Parsed::ok,
     {"--tally x", "--tally y", "--json"},
     {},
     ""},
    {"a list ends at a value that looks like an option",
     {"--tally", "x", "-1"},
     Parsed::bad,
     {"--tally x"},
     {},
     "unknown option -1"},
    {"a list without a word before the next option",
     {"--tally", "--json"},
     Parsed::bad,
     {},
     {},
     "missing value after --tally"},
    {"an unknown option",
     {"--seed", "1", "--yaml"},
     Parsed::bad,
     {"--seed 1"},
     {},
     "unknown option --yaml"},
    {"an unknown option with a value", {"--yaml=1"}, Parsed::bad, {}, {}, "unknown option --yaml"},
    {"a missing value at the end",
     {"file", "--seed"},
     Parsed::bad,
     {},
     {"file"},
     "missing value after --seed"},
    {"a missing list at the end", {"--tally"}, Parsed::bad, {}, {}, "missing value after --tally"},
    {"operands between options, '-' among them",
     {"a", "--json", "-", "b"},
     Parsed::ok,
     {"--json"},
     {"a", "-", "b"},
     ""},
    {"--help", {"--json", "--help", "--yaml"}, Parsed::help, {"--json"}, {}, ""},
    {"-h", {"a", "-h"}, Parsed::help, {}, {"a"}, ""},
    {"a problem before --help", {"--yaml", "--help"}, Parsed::bad, {}, {}, "unknown option --yaml"},
    {"--help as a value", {"--out", "--help"}, Parsed::ok, {"--out --help"}, {}, ""},
    {"--help given a value", {"--help=all"}, Parsed::bad, {}, {}, "--help takes no value"},
};

// Each case runs through the same steps: build argv, parse, then compare the outcome, the taken
// values, the operands and the problem text.
TEST(CommandLineLexer, ReadsEachCase) {
    for (const LexCase& c : lex_cases) {
        SCOPED_TRACE(c.what);
        // argv[0] is the program's name, which the lexer does not read as an option, so each
        // case's words follow it.
        std::vector<std::string> words = {"tamo_test"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        // argv points into the strings of `words`, so `words` must stay alive and unchanged in
        // size until the parse is done.
        for (std::string& word : words) argv.push_back(word.data());
        Taken taken;
        std::vector<std::string> operands;
        // Starts with stale text, so a case that expects an empty problem shows that the parser
        // clears it rather than leaving it as it was.
        std::string problem = "left from before";
        const Parsed parsed = parse_command_line(test_line, static_cast<int>(argv.size()),
                                                 argv.data(), &taken, operands, problem);
        EXPECT_EQ(parsed, c.parsed);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(operands, c.operands);
        EXPECT_EQ(problem, c.problem);
    }
}

// Checks fragments rather than the whole text. A repeatable option is followed by '...' outside
// its brackets, a list puts '...' inside them, and only the repeatable option's help line carries
// "(repeatable)".
TEST(CommandLineUsage, SaysWhichOptionsRepeatAndWhichTakeLists) {
    const std::string usage = usage_text(test_line);
    // rfind from position 0 can match only at the start, so this is a starts-with test: name,
    // operands, then the first single options in table order.
    EXPECT_EQ(usage.rfind("usage: tamo_test [FILE] [--seed N] [--sprt ELO0,ELO1]", 0), 0u) << usage;
    EXPECT_NE(usage.find(" [--json] "), std::string::npos) << usage;
    EXPECT_NE(usage.find(" [--agent LABEL=PATH]... "), std::string::npos) << usage;
    EXPECT_NE(usage.find(" [--tally FILE...]\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("\n  --seed N\n      a single value\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("\n  --agent LABEL=PATH  (repeatable)\n      repeatable\n"),
              std::string::npos)
        << usage;
    EXPECT_NE(usage.find("\n  --tally FILE...\n      a list\n"), std::string::npos) << usage;
}

}  // namespace
