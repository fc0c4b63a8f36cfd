// tamo_match --tournament: the command lines it refuses, and a small round robin's tables in
// its JSON, its page and the tally of its results.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/match/match_helpers.h"

namespace {

// What one run of the program left: its exit code and the whole text of its standard output and
// standard error.
struct ProgramRun {
    int code;
    std::string out;
    std::string err;
};

// Every call writes to the same two paths in dir, but both files are read back before this
// returns, so each ProgramRun keeps its own run's text even when later calls reuse the files.
ProgramRun run_match_program(const std::string& dir, std::vector<const char*> args) {
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const int code = run_program(TAMO_MATCH, args, out, err);
    return {code, read_output(out), read_output(err)};
}

// Agents are passed as LABEL=PATH. other runs the homing binary under a second label, so the round
// robin has three labels but only two programs; the duplicate-label refusal below reuses homing
// itself.
const std::string homing = std::string("homing=") + TAMO_HOMING_AGENT;
const std::string chase = std::string("chase=") + TAMO_CHASE_AGENT;
const std::string other = std::string("other=") + TAMO_HOMING_AGENT;

}  // namespace

// Each case must exit with code 2 and have its phrase somewhere in standard error. The phrase is
// matched as a substring, so the last case's bare "--tournament" only needs the flag to be named.
TEST(Tournament, RefusesCommandLinesItCannotPlay) {
    const std::string dir = fresh_dir("tournament-refusals");
    fs::create_directories(dir);
    const struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--tournament", "gauntlet", "--agent", homing.c_str()}, "two or more --agent"},
        {{"--tournament", "round-robin", "--agent", homing.c_str(), "--agent", homing.c_str()},
         "two agents labelled \"homing\""},
        {{"--tournament", "gauntlet", "--agent", homing.c_str(), "--agent", chase.c_str(), "--sprt",
          "0,10"},
         "--sprt tests one pairing"},
        {{"--tournament", "gauntlet", "--agent", homing.c_str(), "--agent0", TAMO_CHASE_AGENT},
         "not --agent0/--agent1"},
        {{"--tournament", "gauntlet", "--agent", "=x", "--agent", chase.c_str()},
         "--agent wants LABEL=PATH"},
        {{"--tournament", "gauntlet", "--agent", homing.c_str(), "--agent", chase.c_str(),
          "--edition", "nobody=chase"},
         "--edition wants LABEL=homing|chase|none"},
        {{"--agent", homing.c_str(), "--agent", chase.c_str()}, "add --tournament"},
        {{"--tournament", "swiss"}, "--tournament"},
    };
    // All cases share one directory, which is safe because each run's output is read back before
    // the next case starts.
    for (const auto& c : cases) {
        const ProgramRun run = run_match_program(dir, c.args);
        EXPECT_EQ(run.code, 2) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    fs::remove_all(dir);
}

// Three agents, two games a pairing: the JSON holds every pairing's cells from both sides and
// a rating for each agent; the page is written; the results tally to the same tables.
TEST(Tournament, RoundRobinTablesInJsonPageAndTally) {
    // Only dir is created here; out_dir is left for the program to make when it writes the event.
    const std::string dir = fresh_dir("tournament-round-robin");
    const std::string out_dir = dir + "/event";
    fs::create_directories(dir);
    ProgramRun run = run_match_program(
        dir, {"--tournament", "round-robin", "--agent", homing.c_str(), "--agent", chase.c_str(),
              "--agent", other.c_str(), "--games", "2", "--ticks", "120", "--turn-ms", "2000",
              "--keep", "replays", "--out", out_dir.c_str(), "--json"});
    // If this first run fails, nothing later in the test has output to look at, so the test stops
    // here.
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string& json = run.out;
    // rfind with position 0 can only match at the very start, so this checks the JSON begins with
    // the tournament kind and lists homing as the first agent.
    EXPECT_EQ(json.rfind("{\"tournament\":\"round-robin\",\"agents\":[{\"label\":\"homing\"", 0),
              0u)
        << json;
    // Three agents make three pairings of two games each, and two games count as one pair. homing
    // against chase is checked from both sides, and the replay paths come from --keep replays.
    for (const char* cell : {"{\"agent\":\"homing\",\"opponent\":\"chase\",\"games\":2,\"pairs\":1",
                             "{\"agent\":\"chase\",\"opponent\":\"homing\",\"games\":2,\"pairs\":1",
                             "{\"agent\":\"other\",\"opponent\":\"chase\",\"games\":2,\"pairs\":1",
                             "\"replays\":[\"game-1/replay.html\",\"game-2/replay.html\"]"})
        EXPECT_NE(json.find(cell), std::string::npos) << cell << "\n" << json;
    EXPECT_NE(json.find("\"ratings\":{\"anchor\":\"mean\",\"agents\":[{\"label\":"),
              std::string::npos)
        << json;
    EXPECT_TRUE(fs::is_regular_file(out_dir + "/tournament.html"));
    EXPECT_TRUE(fs::is_regular_file(out_dir + "/game-1/replay.html"));
    // The same games again: nothing new is played; the tally of the results has the same
    // crosstable, whichever order it lists the agents in.
    const std::vector<const char*> event = {
        "--tournament", "round-robin", "--agent", homing.c_str(),
        "--agent",      chase.c_str(), "--agent", other.c_str(),
        "--games",      "2",           "--ticks", "120",
        "--turn-ms",    "2000",        "--out",   out_dir.c_str()};
    const ProgramRun again = run_match_program(dir, event);
    ASSERT_EQ(again.code, 0) << again.err;
    // 3 pairings times 2 games is 6 games. All six were played and recorded in out_dir by the
    // first run, so this run plays none of them.
    EXPECT_NE(again.out.find("6 of 6 games already in"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("round-robin: 3 agents, 3 pairings, 6 games"), std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("ratings: Elo by maximum likelihood"), std::string::npos);
    // The same event again, this time with --json, so that its crosstable can be compared with the
    // tally's.
    std::vector<const char*> again_json = event;
    again_json.push_back("--json");
    const ProgramRun replayed = run_match_program(dir, again_json);
    const std::string results = out_dir + "/results.jsonl";
    // results.jsonl is the record the runs left in out_dir. --tally rebuilds the tables from it
    // alone.
    const ProgramRun tally = run_match_program(dir, {"--tally", results.c_str(), "--json"});
    EXPECT_EQ(tally.code, 0) << tally.err;
    // Cuts each {"agent" object after the "crosstable" key off at its first closing brace. Sorting
    // the pieces means two outputs that list agents in different orders still compare equal.
    const auto cells = [](const std::string& text) {
        std::vector<std::string> found;
        const std::string table = text.substr(text.find("\"crosstable\""));
        for (size_t at = table.find("{\"agent\""); at != std::string::npos;
             at = table.find("{\"agent\"", at + 1))
            found.push_back(table.substr(at, table.find('}', at) - at));
        std::sort(found.begin(), found.end());
        return found;
    };
    // 3 pairings, each seen from both sides, make 6 cells.
    EXPECT_EQ(cells(tally.out).size(), 6u) << tally.out;
    EXPECT_EQ(cells(tally.out), cells(replayed.out)) << tally.out << "\n" << replayed.out;
    fs::remove_all(dir);
}
