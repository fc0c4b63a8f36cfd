/*
 * Tests the JSON text helpers and the replay writer, which writes a match as JSON lines (a header
 * line, one line per tick, then a result line) and keeps a running hash of what it writes. Each
 * replay test opens a writer, writes its lines in that order (or only a result line), closes it,
 * then reads the file back and looks for exact substrings. The hash tests run the same writes
 * several times, changing one input each time, and compare the hashes: agent paths, states sent
 * and unhashed lines leave the hash alone, while a changed command changes it. Every test writes
 * into the system temp directory and removes its file at the end.
 */
#include "host/match/replay_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/json_writer.h"

namespace {

// Opens in binary so no line-ending translation happens; getline drops each '\n', so a file ending
// in a newline gives no empty last entry, and a file that fails to open gives an empty vector.
std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Writes a replay of `ticks` ticks of seed 3 with everyone standing still, seat 0 checked
// against the chase edition and its command of tick 1 differing from it; returns its hash.
uint64_t write_small_replay(const std::string& path, const std::string& agent, int ticks,
                            bool nudge) {
    // Seed 3 is used for both the world and the settings, so the header's seed and the played
    // world agree.
    World world = make_world(3);
    MatchSettings settings;
    settings.seed = 3;
    settings.ticks = ticks;
    TeamReport teams[seat_count] = {};
    teams[0].agent = agent;
    teams[0].team_name = "say \"hi\"";
    teams[0].match_id = "m-0";
    teams[0].checked_against = Edition::chase;
    ReplayWriter replay{};
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void and
    // this one returns the hash.
    EXPECT_TRUE(open_replay(replay, path, error)) << error;
    write_replay_header(replay, world, settings, teams);
    // Seat 0 answers and seat 1 does not, so every tick line must hold both "answered":true and
    // "answered":false.
    const bool answered[seat_count] = {true, false};
    for (int t = 0; t < ticks; ++t) {
        std::vector<GameEvent> events;
        // The order is changed before tick 1 is advanced, so the nudged run plays differently from
        // tick 1 on; only the hash test passes true.
        if (nudge && t == 1) world.commands[0].orders[0] = order_run;
        advance_world(world, events);
        std::vector<CommandDifference> differences;
        // A difference is given only on tick 1, which is why the line test expects the differ
        // event on the second tick line alone.
        if (t == 1) differences.push_back({0, "command differs from the chase edition"});
        write_replay_tick(replay, world, t, answered, events, differences);
    }
    MatchReport report{};
    report.ticks_played = ticks;
    // A winner of -1 is written as "winner":null in the result line.
    report.winner = -1;
    report.teams[1].outcome = Outcome::no_answer;
    report.teams[1].detail = "silent";
    // Only seat 0 has a nonzero count, so only its entry should carry a differing_ticks key.
    report.teams[0].differing_count = 1;
    write_replay_result(replay, report);
    EXPECT_TRUE(close_replay(replay));
    // The hash is read after close_replay, once every line has gone into it.
    return replay.hash;
}

}  // namespace

// Each value must come back bit for bit through strtod, including 1/3 and a value one step above
// 12; NaN has no JSON form and is written as null.
TEST(JsonText, NumbersReadBackExactly) {
    for (double v : {0.0, -0.0, 1.0, 0.1, 1.0 / 3.0, -1234.5678e-7, 1e300, 12.000000000000002}) {
        std::string text;
        append_json_number(text, v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
    std::string text;
    append_json_number(text, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(text, "null");
    text.clear();
    append_json_string(text, "a\"b\\c\n\x01");
    EXPECT_EQ(text, "\"a\\\"b\\\\c\\u000a\\u0001\"");
}

// Three ticks give five lines: header, ticks 0 to 2, result.
TEST(ReplayWriter, HeaderTicksAndResultLines) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "tamo_replay_lines.jsonl").string();
    write_small_replay(path, "agents/x", 3, false);
    const auto lines = read_lines(path);
    ASSERT_EQ(lines.size(), 5u);
    // rfind with position 0 returning 0 checks that the line starts with the text.
    EXPECT_EQ(lines[0].rfind("{\"type\":\"header\",\"format\":1,\"host_version\":\"tamo_match", 0),
              0u);
    EXPECT_NE(lines[0].find("\"seed\":3,"), std::string::npos);
    EXPECT_NE(lines[0].find("\"team_name\":\"say \\\"hi\\\"\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"homes\":[[-900,0],[900,0]]"), std::string::npos);
    // Seat 0 was checked against the chase edition, so its entry ends with that edition and with
    // state and command file names built from its match id "m-0"; seat 1 had no edition set and
    // shows "edition":null.
    EXPECT_NE(lines[0].find("\"connected\":false,\"edition\":\"chase\",\"states\":\"m-0.states\","
                            "\"commands\":\"m-0.commands\"}"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("\"edition\":null"), std::string::npos);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(lines[1 + t].rfind("{\"type\":\"tick\",\"tick\":" + std::to_string(t) + ",", 0),
                  0u);
        EXPECT_NE(lines[1 + t].find("\"answered\":true"), std::string::npos);
        EXPECT_NE(lines[1 + t].find("\"answered\":false"), std::string::npos);
        const size_t differ = lines[1 + t].find(
            "\"events\":[{\"kind\":\"differ\",\"seat\":0,"
            "\"detail\":\"command differs from the chase edition\"}]}");
        // The differ event must be present exactly on the line for tick 1 and absent on ticks 0
        // and 2.
        EXPECT_EQ(differ != std::string::npos, t == 1) << lines[1 + t];
    }
    EXPECT_NE(lines[4].find("\"winner\":null"), std::string::npos);
    EXPECT_NE(lines[4].find("\"outcome\":\"no-answer\",\"detail\":\"silent\""), std::string::npos);
    // Only a seat with differences has the key: the other replays keep their hashes.
    EXPECT_NE(lines[4].find("\"outcome\":\"played\",\"differing_ticks\":1,\"counts\""),
              std::string::npos)
        << lines[4];
    // The first and last occurrences are at the same place, so the key appears once: seat 1, with
    // no differences, has none.
    EXPECT_EQ(lines[4].find("differing_ticks"), lines[4].rfind("differing_ticks"));
    std::filesystem::remove(path);
}

// Both runs use 4 ticks: moving the agent from a Linux path to a Windows path keeps the hash,
// while changing one command on tick 1 changes it.
TEST(ReplayWriter, HashCoversThePlayButNotTheAgentPaths) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "tamo_replay_hash.jsonl").string();
    const uint64_t first = write_small_replay(path, "build/linux/bin/homing/tamo_agent", 4, false);
    const uint64_t moved = write_small_replay(path, "bin\\homing\\tamo_agent.exe", 4, false);
    const uint64_t nudged = write_small_replay(path, "build/linux/bin/homing/tamo_agent", 4, true);
    EXPECT_EQ(first, moved);
    EXPECT_NE(first, nudged);
    // hash_text writes 16 lowercase hex digits and keeps the leading zero.
    EXPECT_EQ(hash_text(0x0123456789abcdefull), "0123456789abcdef");
    std::filesystem::remove(path);
}

// Each seat's count of states sent closes its entry in the result line; it depends on the
// agents' pace, so a replay's hash is the same whatever the counts.
TEST(ReplayWriter, TheStatesSentAreWrittenButNotHashed) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "tamo_replay_states_sent.jsonl").string();
    std::vector<uint64_t> hashes;
    // 0, 1200 and 1201 are written exactly, yet all three runs must end with the same hash.
    for (const int64_t sent : {int64_t{0}, int64_t{1200}, int64_t{1201}}) {
        ReplayWriter replay{};
        std::string error;
        ASSERT_TRUE(open_replay(replay, path, error)) << error;
        MatchReport report{};
        report.winner = -1;
        report.teams[0].states_sent = sent;
        report.teams[1].states_sent = 7;
        write_replay_result(replay, report);
        ASSERT_TRUE(close_replay(replay));
        hashes.push_back(replay.hash);
        const auto lines = read_lines(path);
        // No header or ticks were written, so the result line is the whole file.
        ASSERT_EQ(lines.size(), 1u);
        // Seat 0's count must be the last field of its entry, right before seat 1's entry begins.
        EXPECT_NE(lines[0].find("\"states_sent\":" + std::to_string(sent) + "},{\"seat\":1"),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find("\"states_sent\":7}]}"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[0], hashes[2]);
    std::filesystem::remove(path);
}

// The seats' think times and drawings depend on the machine's timing and on what an agent
// chose to draw: written as lines of their own, they leave the hash as it was.
TEST(ReplayWriter, UnhashedLinesLeaveTheHashAlone) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "tamo_replay_unhashed.jsonl").string();
    std::vector<uint64_t> hashes;
    // The empty string stands for a run with no extra line, giving the hash to compare the other
    // two against.
    for (const char* extra : {"", "{\"type\":\"think\",\"seat\":0}",
                              "{\"type\":\"drawings\",\"seat\":1,\"drawings\":[]}"}) {
        ReplayWriter replay{};
        std::string error;
        ASSERT_TRUE(open_replay(replay, path, error)) << error;
        if (*extra != '\0') write_replay_unhashed(replay, extra);
        MatchReport report{};
        report.winner = -1;
        write_replay_result(replay, report);
        ASSERT_TRUE(close_replay(replay));
        hashes.push_back(replay.hash);
        const auto lines = read_lines(path);
        ASSERT_EQ(lines.size(), *extra != '\0' ? 2u : 1u);
        // When an extra line is given it must be written as is, before the result; with none, the
        // check compares the line with itself.
        EXPECT_EQ(lines[0], *extra != '\0' ? extra : lines[0]);
        EXPECT_EQ(lines.back().rfind("{\"type\":\"result\"", 0), 0u);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[0], hashes[2]);
    std::filesystem::remove(path);
}
