// Lines appended to a results file as games end, when the file was left in any state: a last
// line cut short by a kill is never glued to the next game, and no whole game is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/results/results_file.h"
#include "host/results/results_line.h"

namespace fs = std::filesystem;

namespace {

GameResult game(uint64_t seed) {
    GameResult g{};
    g.seed = seed;
    g.ticks = 300;
    g.ticks_played = 300;
    g.turn_ms = 50;
    g.labels[0] = "new";
    g.labels[1] = "old";
    g.agents[0] = "bin/new";
    g.agents[1] = "bin/old";
    g.score[0] = 2;
    g.fault_tick[0] = g.fault_tick[1] = -1;
    g.replay_hash = "0123456789abcdef";
    g.elapsed_ms = 1500;
    return g;
}

std::string line(uint64_t seed) {
    return result_line(game(seed)) + "\n";
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ResultsMend : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("tamo-results-mend-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(ResultsMend, ALineCutShortIsMendedBeforeTheNextGame) {
    std::string many;  // more lines than the end is read back in one go
    for (uint64_t seed = 1; seed <= 200; ++seed) many += line(seed);
    const std::string cut = line(99).substr(0, 40);
    const std::string unended = result_line(game(98));
    const std::string garbage(100000, 'x');  // longer than any result line, without an end
    const struct {
        const char* name;
        std::string before;  // the file as a stopped run left it
        std::string kept;    // what of it stays, before the new game's line
        bool cut_noted;      // whether a cut is said on standard error
    } cases[] = {
        {"no file", "", "", false},
        {"whole lines", line(1) + line(2), line(1) + line(2), false},
        {"a line cut short", line(1) + cut, line(1), true},
        {"only a line cut short", cut, "", true},
        {"a whole line without its end", line(1) + unended, line(1) + unended + "\n", false},
        {"many lines, then one cut short", many + cut, many, true},
        {"an unended run of bytes longer than a line", line(1) + garbage, line(1), true},
        {"a carriage return left alone", line(1) + "\r", line(1), true},
    };
    int number = 0;
    for (const auto& c : cases) {
        const fs::path path = folder / ("results-" + std::to_string(number++) + ".jsonl");
        if (!c.before.empty() || std::string(c.name) != "no file")
            std::ofstream(path, std::ios::binary) << c.before;
        testing::internal::CaptureStderr();
        std::string error;
        const bool appended = append_result_line(path.string(), game(500), error);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(appended) << c.name << ": " << error;
        EXPECT_EQ(read_text(path), c.kept + line(500)) << c.name;
        EXPECT_EQ(said.find("cut short") != std::string::npos, c.cut_noted)
            << c.name << ": " << said;
        // Read back, every line is a game: nothing refused, the new game counted.
        Tally tally;
        read_results_file(path.string(), tally);
        EXPECT_EQ(tally.problem_count, 0)
            << c.name << ": " << testing::PrintToString(tally.problems);
        EXPECT_TRUE(tally_holds(tally, GameDeal{500, 300, 50}, {"new", "old"})) << c.name;
    }
}

}  // namespace
