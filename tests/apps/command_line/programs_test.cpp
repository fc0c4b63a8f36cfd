// Every program reads its command line through the same lexer: the built tamo_match,
// tamo_decide and tamo_view, each given command lines that only the lexer's rules settle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "tests/built_tool_path.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exit_code;
    std::string out;
    std::string err;
};

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CommandLineOfEachProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        dir = fs::path(::testing::TempDir()) /
              ("tamo_command_line_" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `program` with `arguments`, each a word of its own, in quotes.
    ToolRun run(const char* program, const std::vector<std::string>& arguments) const {
        const std::string out = (dir / "tool.out").string();
        const std::string err = (dir / "tool.err").string();
        std::string command;
        command.append("\"").append(built_tool_path(program)).append("\"");
        for (const std::string& word : arguments) command.append(" \"").append(word).append("\"");
        command.append(" >\"").append(out).append("\" 2>\"").append(err).append("\"");
#ifdef _WIN32
        command = "\"" + command + "\"";  // cmd.exe strips one outer pair of quotes
#endif
        const int status = std::system(command.c_str());
        ToolRun result;
#ifdef _WIN32
        result.exit_code = status;
#else
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        result.out = read(out);
        result.err = read(err);
        return result;
    }

    fs::path dir;
};

struct Refusal {
    const char* program;
    const char* name;  // as the usage names it
    std::vector<std::string> arguments;
    std::string problem;
};

TEST_F(CommandLineOfEachProgram, RefuseWhatTheLexerRefuses) {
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
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + testing::PrintToString(c.arguments));
        const ToolRun result = run(c.program, c.arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.out.empty()) << result.out;
        const std::string first_line = std::string(c.name) + ": " + c.problem + "\n";
        EXPECT_EQ(result.err.rfind(first_line, 0), 0u) << result.err;
        EXPECT_NE(result.err.find("usage: " + std::string(c.name)), std::string::npos);
    }
}

TEST_F(CommandLineOfEachProgram, TakeValuesThatBeginWithADash) {
    // A tally of no games with the bounds of a non-regression test, given both ways.
    const std::string none = (dir / "none.jsonl").string();
    std::ofstream(none).close();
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
        const ToolRun result = run(program, {"--help"});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.out.rfind("usage: " + std::string(name) + " ", 0), 0u) << result.out;
        EXPECT_TRUE(result.err.empty()) << result.err;
    }
    const ToolRun match = run(TAMO_MATCH_PATH, {"-h"});
    // Its table marks what may be given more than once.
    for (const char* text : {"[--agent LABEL=PATH]...", "[--edition LABEL=E]...",
                             "[--tally FILE...]", "\n  --agent LABEL=PATH  (repeatable)\n",
                             "\n  --edition LABEL=E  (repeatable)\n", "\n  --tally FILE...\n"}) {
        EXPECT_NE(match.out.find(text), std::string::npos) << text;
    }
}

}  // namespace
