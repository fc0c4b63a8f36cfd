// Names beyond ASCII, from the command line to the disk and back: an agent in a folder named
// so, a match folder and a results file named so, and their tally. On Windows they cross the
// UTF-16 command line and the wide calls both ways; every path and label must come back as the
// UTF-8 it went in as.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/path.h"
#include "tests/host/match/match_helpers.h"

namespace {

std::string read_utf8_path(const std::string& path) {
    std::ifstream in(platform::path_from_utf8(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The folder of every game a series kept, as its line printed it ("... | files: FOLDER").
std::vector<std::string> kept_folders(const std::string& printed) {
    constexpr std::string_view marker = "| files: ";
    std::vector<std::string> folders;
    for (size_t at = printed.find(marker); at != std::string::npos;
         at = printed.find(marker, at + 1)) {
        const size_t start = at + marker.size();
        folders.push_back(printed.substr(start, printed.find('\n', start) - start));
    }
    return folders;
}

struct UnicodeNames : testing::Test {
    // '/' throughout, so that the names go into the JSON lines as they are on Windows too.
    const std::string base =
        platform::generic_path_to_utf8(platform::path_from_utf8(fresh_dir("unicode_names")));
    const std::string agent_dir = base + "/Bücher";
    const std::string agent = agent_dir + "/tamo_agent" + exe;
    const std::string rival = "Läufer 象棋";
    const std::string out_dir = base + "/Σκάκι/партия";
    const std::string results = base + "/Σκάκι/結果.jsonl";
    const std::string out = base + "/out.txt";
    const std::string err = base + "/err.txt";

    void SetUp() override {
        fs::create_directories(platform::path_from_utf8(agent_dir));
        fs::copy_file(platform::path_from_utf8(TAMO_HOMING_AGENT), platform::path_from_utf8(agent));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(platform::path_from_utf8(base), ignored);
    }
};

TEST_F(UnicodeNames, AnAgentItsFolderAndTheResultsKeepTheirNamesThroughPlayAndTally) {
    ASSERT_EQ(run_program(TAMO_MATCH,
                          {"--games", "2", "--ticks", "30", "--agent0", agent.c_str(), "--agent1",
                           TAMO_CHASE_AGENT, "--name1", rival.c_str(), "--keep", "all", "--out",
                           out_dir.c_str(), "--results", results.c_str()},
                          out, err),
              0)
        << read_output(err);
    const std::string printed = read_output(out);
    // The unnamed agent is labelled with its program's path.
    EXPECT_NE(printed.find("Elo of " + agent + " over " + rival + ": "), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("results: " + results + "\n"), std::string::npos) << printed;
    const std::vector<std::string> folders = kept_folders(printed);
    EXPECT_EQ(folders.size(), 2u) << printed;
    for (const std::string& folder : folders) {
        EXPECT_EQ(folder.rfind(out_dir, 0), 0u) << folder;
        EXPECT_TRUE(fs::is_regular_file(platform::path_from_utf8(folder) / "replay.html"))
            << folder;
    }

    // Both games played to their end by the agent in its folder, under both names.
    const std::string lines = read_utf8_path(results);
    EXPECT_EQ(count_lines(lines), 2) << lines;
    for (const std::string& labels :
         {"[\"" + agent + "\",\"" + rival + "\"]", "[\"" + rival + "\",\"" + agent + "\"]"}) {
        EXPECT_NE(lines.find("\"labels\":" + labels), std::string::npos) << lines;
    }
    EXPECT_NE(lines.find("\"agents\":[\"" + agent + "\","), std::string::npos) << lines;
    EXPECT_EQ(occurrences(lines, "\"outcome\":[\"played\",\"played\"]"), 2) << lines;

    ASSERT_EQ(run_program(TAMO_MATCH, {"--tally", results.c_str()}, out, err), 0)
        << read_output(err);
    const std::string tallied = read_output(out);
    EXPECT_NE(tallied.find("\n2 games\n"), std::string::npos) << tallied;
    EXPECT_NE(tallied.find("Elo of " + agent + " over " + rival + ": "), std::string::npos)
        << tallied;
    ASSERT_EQ(run_program(TAMO_MATCH, {"--tally", results.c_str(), "--json"}, out, err), 0)
        << read_output(err);
    const std::string json = read_output(out);
    for (const std::string& label : {agent, rival}) {
        EXPECT_NE(json.find("{\"agent\":\"" + label + "\","), std::string::npos) << json;
    }
}

TEST_F(UnicodeNames, AProgramNotFoundIsNamedAsGiven) {
    const std::string missing = agent_dir + "/Σκάκι" + exe;
    ASSERT_EQ(run_program(TAMO_MATCH,
                          {"--ticks", "10", "--agent0", missing.c_str(), "--out", out_dir.c_str()},
                          out, err),
              1);
    EXPECT_NE(read_output(err).find("agent program not found: " + missing + "\n"),
              std::string::npos)
        << read_output(err);
}

}  // namespace
