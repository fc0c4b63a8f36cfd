// A results file whose disk fills while a line is written: the line goes in whole or not at
// all. The file size limit (RLIMIT_FSIZE) stands for the full disk: a write that crosses it
// writes what fits and then fails, as on a disk that fills part way through a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/results/results_file.h"
#include "host/results/results_line.h"
#include "platform/file.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path fresh_file(const char* name, const std::string& text) {
    // A folder for each test, which runs in a process of its own beside the others.
    const fs::path dir = fs::temp_directory_path() / (std::string("tamo-append-") + name);
    fs::create_directories(dir);
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

#ifndef _WIN32
GameResult game(uint64_t seed) {
    GameResult g{};
    g.seed = seed;
    g.ticks = g.ticks_played = 300;
    g.turn_ms = 50;
    g.labels[0] = "new";
    g.labels[1] = "old";
    g.fault_tick[0] = g.fault_tick[1] = -1;
    g.replay_hash = "0123456789abcdef";
    return g;
}

// Files written by this process may grow to `bytes` and no further while it lives.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }

  private:
    rlimit before_{};
};
#endif

}  // namespace

#ifndef _WIN32
// Five bytes of the next line fit: without the cut the file would end in "three".
TEST(ResultsAppend, LineThatDoesNotFitIsCutBack) {
    const fs::path path = fresh_file("cut.jsonl", "one\ntwo\n");
    std::string error;
    {
        const FileSizeLimit limit(8 + 5);
        std::FILE* file = platform::open_for_appending(path.string(), error);
        ASSERT_NE(file, nullptr) << error;
        EXPECT_FALSE(append_whole_line(file, "three is long\n", error));
        std::fclose(file);
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_text(path), "one\ntwo\n");
    // Once there is room the next line goes in after the last whole one.
    std::FILE* file = platform::open_for_appending(path.string(), error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_TRUE(append_whole_line(file, "three\n", error)) << error;
    std::fclose(file);
    EXPECT_EQ(read_text(path), "one\ntwo\nthree\n");
    fs::remove_all(path.parent_path());
}

// A game's line that does not fit leaves the file as it was, and the message names the file.
TEST(ResultsAppend, ResultLineThatDoesNotFitLeavesTheFileWhole) {
    const std::string first = result_line(game(1)) + "\n";
    const fs::path path = fresh_file("results.jsonl", first);
    std::string error;
    {
        const FileSizeLimit limit(first.size() + first.size() / 2);
        EXPECT_FALSE(append_result_line(path.string(), game(2), error));
    }
    EXPECT_NE(error.find("cannot write " + path.string() + ": "), std::string::npos) << error;
    EXPECT_EQ(read_text(path), first);
    EXPECT_TRUE(append_result_line(path.string(), game(2), error)) << error;
    EXPECT_EQ(read_text(path), first + result_line(game(2)) + "\n");
    fs::remove_all(path.parent_path());
}
#endif

// Cutting back is the platform's: an append file is cut to a length and grows from there.
TEST(ResultsAppend, AppendFileCutsBackAndGrowsOn) {
    const fs::path path = fresh_file("grow.jsonl", "one\ntwo\nthr");
    std::string error;
    std::FILE* file = platform::open_for_appending(path.string(), error);
    ASSERT_NE(file, nullptr) << error;
    uint64_t length = 0;
    ASSERT_TRUE(platform::file_length(file, length, error)) << error;
    EXPECT_EQ(length, 11u);
    ASSERT_TRUE(platform::cut_file(file, 8, error)) << error;
    EXPECT_TRUE(append_whole_line(file, "three\n", error)) << error;
    std::fclose(file);
    EXPECT_EQ(read_text(path), "one\ntwo\nthree\n");
    fs::remove_all(path.parent_path());
}
