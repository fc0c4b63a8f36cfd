// tamo_match --tally on results files handed over by others: whatever stands at a path, it is
// refused by name or read in bounded memory, and the exit code says whether anything was
// refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/results/game_result.h"
#include "host/results/results_line.h"
#include "tests/host/match/match_helpers.h"
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

GameResult tally_game(uint64_t seed, int under_seat, int32_t under_score, int32_t other_score,
                      const char* other = "old") {
    GameResult g{};
    g.seed = seed;
    g.ticks = g.ticks_played = 100;
    g.turn_ms = 50;
    g.agent0_seat = under_seat;
    g.labels[under_seat] = "new";
    g.labels[1 - under_seat] = other;
    g.agents[0] = g.agents[1] = "agent";
    g.score[under_seat] = under_score;
    g.score[1 - under_seat] = other_score;
    g.fault_tick[0] = g.fault_tick[1] = -1;
    g.replay_hash = "0123456789abcdef";
    return g;
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct TallyRun {
    int code;
    std::string out;
    std::string err;
};

TallyRun tally(const fs::path& dir, std::vector<std::string> files, bool json = false) {
    std::vector<const char*> args = {"--tally"};
    for (const std::string& file : files) args.push_back(file.c_str());
    if (json) args.push_back("--json");
    const std::string out = (dir / "out.txt").string();
    const std::string err = (dir / "err.txt").string();
    const int code = run_program(TAMO_MATCH, args, out, err);
    return {code, read_output(out), read_output(err)};
}

}  // namespace

TEST(Tally, RefusesWhatIsNotARegularFileByName) {
    const fs::path dir = fresh_dir("tally-files");
    fs::create_directories(dir / "folder");
    const fs::path good = dir / "good.jsonl";
    write_text(good, result_line(tally_game(1, 0, 2, 1)) + "\n" +
                         result_line(tally_game(1, 1, 1, 1)) + "\n");
    struct Case {
        const char* what;
        std::string path;
        const char* message;
    };
    std::vector<Case> cases = {
        {"a folder", (dir / "folder").string(), ": is a folder"},
        {"a missing file", (dir / "missing.jsonl").string(), ": "},
    };
#ifndef _WIN32
    fs::create_symlink(good, dir / "link.jsonl");
    ASSERT_EQ(mkfifo((dir / "fifo.jsonl").c_str(), 0600), 0);
    cases.push_back(
        {"a link to a good file", (dir / "link.jsonl").string(), ": is a symbolic link"});
    cases.push_back({"a FIFO nobody writes", (dir / "fifo.jsonl").string(), ": is a FIFO"});
    cases.push_back({"an endless device", "/dev/zero", ": is a device"});
#endif
    for (const Case& c : cases) {
        const TallyRun run = tally(dir, {good.string(), c.path});
        EXPECT_EQ(run.code, 1) << c.what;
        EXPECT_NE(run.err.find(c.path + c.message), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_NE(run.out.find("\n2 games\n"), std::string::npos) << c.what << "\n" << run.out;
    }
    fs::remove_all(dir);
}

// Labels from a file reach the terminal escaped and the JSON as valid UTF-8; copies that
// disagree are a conflict, exit 1; games of other labels are a pairing of their own.
TEST(Tally, TextAndConflictsFromOthersFiles) {
    const fs::path dir = fresh_dir("tally-text");
    fs::create_directories(dir);
    const std::string pair =
        result_line(tally_game(1, 0, 2, 1)) + "\n" + result_line(tally_game(1, 1, 1, 1)) + "\n";
    GameResult rescored = tally_game(1, 0, 0, 3);
    write_text(dir / "good.jsonl", pair);
    write_text(dir / "copy.jsonl", result_line(rescored) + "\n");
    std::string evil = result_line(tally_game(2, 0, 1, 0, "old"));
    evil.replace(evil.find("\"old\""), 5, "\"\\u001b]0;owned\\u0007\\u009b\xE2\x80\xAE\"");
    write_text(dir / "evil.jsonl", evil + "\n");
    GameResult outsider = tally_game(3, 0, 1, 0, "old");
    outsider.labels[0] = "stranger";
    write_text(dir / "stray.jsonl", result_line(outsider) + "\n" + pair);

    TallyRun run = tally(dir, {(dir / "good.jsonl").string(), (dir / "copy.jsonl").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("copy.jsonl:1: the same game as"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 game recorded twice with different results"), std::string::npos);
    EXPECT_NE(run.out.find("pairs by the first agent's total (0 0.5 1 1.5 2): 0 0 0 1 0"),
              std::string::npos)
        << run.out;

    // Another pairing's game is a pairing of its own; the good file repeats the pair.
    run = tally(dir, {(dir / "stray.jsonl").string(), (dir / "good.jsonl").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("results: 3 agents, 2 pairings, 3 games"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("good.jsonl:1: the same game as"), std::string::npos) << run.err;

    // A label with controls is refused, named escaped; never raw on the terminal.
    run = tally(dir, {(dir / "evil.jsonl").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("a label must be"), std::string::npos) << run.err;
    fs::remove_all(dir);
}
