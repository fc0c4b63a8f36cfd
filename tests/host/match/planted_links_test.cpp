// A match's folder may hold what someone else put there under the names the match writes: a
// link is replaced by the match's own file and its target is left alone; a folder in the way
// is refused with an error that names it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/match/agent_files.h"
#include "host/match/match_runner.h"
#include "tests/host/match/match_helpers.h"
#include "tests/platform/symbolic_link.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* target_text = "someone else's file, which the match must not change\n";

TEST(PlantedLinks, TamoMatchReplacesAReplayLinkAndLeavesItsTarget) {
    const fs::path dir = fresh_dir("planted_replay");
    const fs::path match_dir = dir / "match";
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(match_dir);
    fs::create_directories(elsewhere);
    const fs::path target = elsewhere / "results.jsonl";
    {
        std::ofstream out(target, std::ios::binary);
        out << target_text;
    }
    const fs::path replay = match_dir / "replay.jsonl";
    const std::string cannot = plant_symbolic_link(target, replay);
    if (!cannot.empty()) {
        fs::remove_all(dir);
        GTEST_SKIP() << cannot;
    }
    const std::string out = (dir / "out.txt").string();
    const std::string err = (dir / "err.txt").string();
    const std::string match_arg = match_dir.string();
    ASSERT_EQ(run_program(TAMO_MATCH, {"--ticks", "30", "--seed", "4", "--out", match_arg.c_str()},
                          out, err),
              0)
        << read_output(err);
    EXPECT_EQ(read_file(target.string()), target_text);
    EXPECT_FALSE(is_symbolic_link(replay));
    ASSERT_TRUE(fs::is_regular_file(replay));
    const std::string written = read_file(replay.string());
    EXPECT_EQ(count_lines(written), 34) << written.substr(0, 200);  // 30 ticks, 2 think lines
    EXPECT_EQ(written.rfind("{\"type\":\"header\"", 0), 0u) << written.substr(0, 200);
    fs::remove_all(dir);
}

// A folder where the replay is to be written is not removed: the match is refused.
TEST(PlantedLinks, AFolderInTheReplaysPlaceIsNamedInTheError) {
    MatchSettings settings =
        match_settings(TAMO_HOMING_AGENT, TAMO_CHASE_AGENT, "planted_folder", 10, unmissed_turn_ms);
    const fs::path replay = fs::path(settings.out_dir) / "replay.jsonl";
    fs::create_directories(replay);
    MatchReport report;
    std::string error;
    EXPECT_FALSE(run_match(settings, report, error));
    EXPECT_EQ(error, "cannot write " + replay.string() + ": is a folder");
    EXPECT_TRUE(fs::is_directory(replay));
    fs::remove_all(settings.out_dir);
}

// The agents' streams are named from a match id that is new in every game, so a link can
// stand there only if someone learnt the id; each is made afresh all the same.
struct StreamCase {
    AgentFile file;
    bool folder;  // a folder stands at its name; otherwise a link to someone else's file
};

TEST(PlantedLinks, AgentStreamsAreMadeInPlaceOfWhatStandsThere) {
    const fs::path dir = fresh_dir("planted_streams");
    const fs::path elsewhere = dir / "elsewhere";
    const fs::path match_dir = dir / "match";
    fs::create_directories(elsewhere);
    fs::create_directories(match_dir);
    const std::string id = "tm1_0_0123456789abcdef-0";
    const StreamCase cases[] = {
        {AgentFile::states, false}, {AgentFile::commands, false}, {AgentFile::errors, false},
        {AgentFile::states, true},  {AgentFile::commands, true},  {AgentFile::errors, true},
    };
    std::string cannot;  // why the links could not be planted, after the folders were tried
    for (const StreamCase& c : cases) {
        const fs::path path = agent_file_path(match_dir.string(), id, c.file);
        SCOPED_TRACE(path.string() + (c.folder ? " (a folder)" : " (a link)"));
        const fs::path target = elsewhere / ("target" + path.extension().string());
        {
            std::ofstream out(target, std::ios::binary);
            out << target_text;
        }
        if (c.folder) {
            fs::create_directory(path);
        } else {
            const std::string why = plant_symbolic_link(target, path);
            if (!why.empty()) {
                cannot = why;
                continue;
            }
        }
        std::string error;
        std::FILE* file = create_agent_file(match_dir.string(), id, c.file, error);
        if (c.folder) {
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(error, "cannot write " + path.string() + ": is a folder");
            EXPECT_TRUE(fs::is_directory(path));
        } else {
            ASSERT_NE(file, nullptr) << error;
            std::fputs("the agent's bytes", file);
            EXPECT_EQ(std::fclose(file), 0);
            EXPECT_FALSE(is_symbolic_link(path));
            EXPECT_TRUE(fs::is_regular_file(path));
            EXPECT_EQ(read_file(path.string()), "the agent's bytes");
        }
        EXPECT_EQ(read_file(target.string()), target_text);
        fs::remove_all(path);
    }
    fs::remove_all(dir);
    if (!cannot.empty()) GTEST_SKIP() << "links not tried: " << cannot;
}

}  // namespace
