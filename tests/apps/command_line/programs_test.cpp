// Every program reads its command line through the same lexer: the built tamo_match,
// tamo_decide and tamo_view, each given command lines that only the lexer's rules settle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/built_tool_path.h"

namespace fs = std::filesystem;

namespace {

// exit_code is -1 when the program could not be started or did not end in time. out and err are
// the texts read back from its two output files.
struct ToolRun {
    int exit_code;
    std::string out;
    std::string err;
};

// The text a program wrote, its lines ended by '\n' on every platform.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Removes every '\r', not only those before '\n'. The expected texts contain none, so this
    // only makes output from either platform compare equal.
    std::erase(text, '\r');
    return text;
}

class CommandLineOfEachProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        // Two random draws in the folder name keep tests running side by side from sharing files.
        // TearDown removes the whole folder.
        dir = fs::path(::testing::TempDir()) /
              ("tamo_command_line_" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `program` with `arguments` and collects what it wrote; exit code -1 when it could
    // not be started or did not end within a minute. No shell in between to quote for.
    ToolRun run(const char* program, const std::vector<std::string>& arguments) const {
        const std::string out = (dir / "tool.out").string();
        const std::string err = (dir / "tool.err").string();
        // Every run in a test reuses these two files, so old ones are removed first. A program
        // that never starts then reads back empty texts instead of the previous run's.
        fs::remove(out);
        fs::remove(err);
        // args borrows the strings of `arguments`, which stays alive for the whole call.
        std::vector<const char*> args;
        for (const std::string& word : arguments) args.push_back(word.c_str());
        ToolRun result{-1, {}, {}};
        platform::Process* child = nullptr;
        if (platform::start_process(built_tool_path(program).c_str(), args.data(),
                                    static_cast<int>(args.size()), nullptr, out.c_str(),
                                    err.c_str(), child) == platform::Result::ok) {
            // A failed wait or a timeout after 60000 ms counts as -1. kill_process runs in every
            // started case, so a program that hangs does not outlive the test.
            if (platform::wait_process(child, 60000, result.exit_code) != platform::Result::ok)
                result.exit_code = -1;
            platform::kill_process(child);
        }
        result.out = read_text(out);
        result.err = read_text(err);
        return result;
    }

    fs::path dir;
};

// program is the path to run, and name is the text it prints before its problem. problem must be
// the exact first line of standard error after "name: ".
struct Refusal {
    const char* program;
    const char* name;  // as the usage names it
    std::vector<std::string> arguments;
    std::string problem;
};

TEST_F(CommandLineOfEachProgram, RefuseWhatTheLexerRefuses) {
    // Each case is a lexer rule met in a real program: a single option given twice in either
    // spelling, a value its own parser refuses, an empty '=' value, a flag given a value, a value
    // missing at the end, and an unknown option.
    const Refusal cases[] = {
        {TAMO_MATCH_PATH,
         "tamo_match",
         {"--sprt", "-1.75,0.25", "--sprt", "0,5"},
         "--sprt given twice"},
        {TAMO_MATCH_PATH,
         "tamo_match",
         {"--seed=3", "--games", "2", "--seed", "4"},
         "--seed given twice"},
        {TAMO_MATCH_PATH, "tamo_match", {"--sprt", "-1.75"}, "bad value for --sprt: -1.75"},
        {TAMO_MATCH_PATH, "tamo_match", {"--out="}, "empty value for --out"},
        {TAMO_MATCH_PATH, "tamo_match", {"--quiet=yes"}, "--quiet takes no value"},
        {TAMO_MATCH_PATH, "tamo_match", {"--ticks", "50", "--out"}, "missing value after --out"},
        // Repeatable: both taken, refused only later for want of a tournament.
        {TAMO_MATCH_PATH,
         "tamo_match",
         {"--agent", "a=x", "--agent=b=y", "--edition", "a=homing"},
         "--agent and --edition name a tournament's agents: add --tournament "
         "gauntlet|round-robin"},
        {TAMO_DECIDE_PATH,
         "tamo_decide",
         {"homing", "--tree=1:0", "--tree", "2:0"},
         "--tree given twice"},
        {TAMO_DECIDE_PATH, "tamo_decide", {"homing", "--json=no"}, "--json takes no value"},
        {TAMO_VIEW_PATH,
         "tamo_view",
         {"-o", "a.html", "r.jsonl", "-o", "b.html"},
         "-o given twice"},
        {TAMO_VIEW_PATH,
         "tamo_view",
         {"r.jsonl", "--page-budget=0"},
         "bad value for --page-budget: 0"},
        {TAMO_VIEW_PATH, "tamo_view", {"r.jsonl", "--pages"}, "unknown option --pages"},
    };
    // Every refusal must exit with 2, write nothing to standard output, and print the problem
    // first and the usage somewhere after it.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + testing::PrintToString(c.arguments));
        const ToolRun result = run(c.program, c.arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.out.empty()) << result.out;
        const std::string first_line = std::string(c.name) + ": " + c.problem + "\n";
        // Starts-with test: the problem line must come before anything else, the usage included.
        EXPECT_EQ(result.err.rfind(first_line, 0), 0u) << result.err;
        EXPECT_NE(result.err.find("usage: " + std::string(c.name)), std::string::npos);
    }
}

TEST_F(CommandLineOfEachProgram, TakeValuesThatBeginWithADash) {
    // A tally of no games with the bounds of a non-regression test, given both ways.
    const std::string none = (dir / "none.jsonl").string();
    // Constructing and closing the stream only creates an empty file, which stands for a tally of
    // no games.
    std::ofstream(none).close();
    // The same words in the spaced and the '=' spellings. Both must reach tamo_match with the
    // value -1.75,0.25, which begins with '-', intact, and show it as elo0 -1.75 and elo1 0.25 in
    // the JSON.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--tally", none, "--sprt", "-1.75,0.25", "--json"},
          std::vector<std::string>{"--json", "--sprt=-1.75,0.25", "--tally=" + none}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ToolRun result = run(TAMO_MATCH_PATH, arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_NE(result.out.find("\"sprt\":{\"elo0\":-1.75,\"elo1\":0.25,"), std::string::npos)
            << result.out;
    }
}

TEST_F(CommandLineOfEachProgram, PrintTheirUsageForHelp) {
    for (const auto& [program, name] :
         {std::pair{TAMO_MATCH_PATH, "tamo_match"}, std::pair{TAMO_DECIDE_PATH, "tamo_decide"},
          std::pair{TAMO_VIEW_PATH, "tamo_view"}}) {
        SCOPED_TRACE(name);
        // --help prints to standard output, exits 0 and leaves standard error empty, unlike a
        // refusal's exit 2.
        const ToolRun result = run(program, {"--help"});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.out.rfind("usage: " + std::string(name) + " ", 0), 0u) << result.out;
        EXPECT_TRUE(result.err.empty()) << result.err;
    }
    // -h is the short spelling. Only its output is checked, for the markers tamo_match's table
    // puts on repeatable and list options.
    const ToolRun match = run(TAMO_MATCH_PATH, {"-h"});
    // Its table marks what may be given more than once.
    for (const char* text : {"[--agent LABEL=PATH]...", "[--edition LABEL=E]...",
                             "[--tally FILE...]", "\n  --agent LABEL=PATH  (repeatable)\n",
                             "\n  --edition LABEL=E  (repeatable)\n", "\n  --tally FILE...\n"}) {
        EXPECT_NE(match.out.find(text), std::string::npos) << text;
    }
}

}  // namespace
