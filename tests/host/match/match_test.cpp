// Whole matches between agent processes: our two editions, and small fake agents that
// misbehave in one way each.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/match/match_runner.h"
#include "host/match/summary.h"
#include "platform/process.h"
#include "tests/host/match/match_helpers.h"

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace fs = std::filesystem;

// Turn deadlines no answer should miss: both editions answer in a few milliseconds, so no deadline
// passes and the match runs as fast as they answer.
TEST(Match, HomingAgainstChasePlaysToTheEndAndRecordsIt) {
    const MatchSettings settings =
        match_settings(TAMO_HOMING_AGENT, TAMO_CHASE_AGENT, "whole", 300, unmissed_turn_ms);
    const MatchReport report = play(settings);
    EXPECT_EQ(report.ticks_played, 300);
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        EXPECT_EQ(team.outcome, Outcome::played) << team.detail;
        EXPECT_EQ(team.team_name, "myteam");
        EXPECT_EQ(team.hero_names[1], "Hero2");
        EXPECT_EQ(report.counts[seat].behaviour.misses, 0);
        const auto states = fs::file_size(agent_file(team, ".states"));
        EXPECT_GE(states, 300u * sizeof(WorldState));
        EXPECT_EQ(states % sizeof(WorldState), 0u);
        EXPECT_EQ(fs::file_size(agent_file(team, ".commands")), 300u * sizeof(CommandRecord));
    }
    EXPECT_GT(report.counts[0].game.pickups, 0);
    EXPECT_GT(report.counts[1].game.strikes, 0);
    const std::string replay = read_file(report.replay_path);
    // The header, 300 ticks, each seat's think times (our editions draw nothing), the result.
    EXPECT_EQ(count_lines(replay), 304);
    const size_t result = replay.find("{\"type\":\"result\",\"ticks_played\":300,");
    EXPECT_NE(result, std::string::npos);
    EXPECT_LT(replay.find("\n{\"type\":\"think\",\"seat\":1,"), result);
    const std::string summary = summary_text(report);
    EXPECT_NE(summary.find("seed 5"), std::string::npos);
    EXPECT_NE(summary.find("strikes"), std::string::npos);
    fs::remove_all(settings.out_dir);
}

// A replay with each agent's id, which is new in every game (the header names the agent's
// files by it), written as its seat, and without the seats' think times, which are the
// machine's timing and not the play.
std::string ids_as_seats(std::string replay, const MatchReport& report) {
    for (int seat = 0; seat < seat_count; ++seat) {
        const std::string& id = report.teams[seat].match_id;
        for (size_t at = replay.find(id); at != std::string::npos; at = replay.find(id, at))
            replay.replace(at, id.size(), "seat" + std::to_string(seat));
    }
    const std::string think = "\n{\"type\":\"think\",";
    for (size_t at = replay.find(think); at != std::string::npos; at = replay.find(think, at))
        replay.erase(at + 1, replay.find('\n', at + 1) - at);
    return replay;
}

TEST(Match, SameSeedGivesTheSameReplayByteForByte) {
    MatchSettings settings =
        match_settings(TAMO_CHASE_AGENT, TAMO_HOMING_AGENT, "same_a", 200, unmissed_turn_ms, 11);
    const MatchReport first = play(settings);
    const std::string first_replay = ids_as_seats(read_file(first.replay_path), first);
    settings.out_dir = fresh_dir("same_b");
    const MatchReport second = play(settings);
    ASSERT_EQ(first.counts[0].behaviour.misses + first.counts[1].behaviour.misses +
                  second.counts[0].behaviour.misses + second.counts[1].behaviour.misses,
              0);
    EXPECT_EQ(first.replay_hash, second.replay_hash);
    EXPECT_TRUE(first_replay == ids_as_seats(read_file(second.replay_path), second));
    settings.seed = 12;
    settings.out_dir = fresh_dir("same_c");
    EXPECT_NE(play(settings).replay_hash, first.replay_hash);
    for (const char* name : {"same_a", "same_b", "same_c"}) fs::remove_all(fresh_dir(name));
}

// Held, an agent is sent each tick once; polled, it may be sent a tick again and again. With
// every answer in time both pacings play the same game.
TEST(Match, HeldAndPolledPacingPlayTheSameGame) {
    const int32_t ticks = 200;
    MatchSettings settings =
        match_settings(TAMO_HOMING_AGENT, TAMO_CHASE_AGENT, "held", ticks, unmissed_turn_ms, 7);
    settings.pace = Pace::held;
    const MatchReport held = play(settings);
    settings.pace = Pace::poll;
    settings.out_dir = fresh_dir("polled");
    const MatchReport polled = play(settings);
    for (const MatchReport* report : {&held, &polled}) {
        EXPECT_EQ(report->ticks_played, ticks);
        for (int seat = 0; seat < seat_count; ++seat) {
            ASSERT_EQ(report->counts[seat].behaviour.misses, 0);
            const auto states = fs::file_size(agent_file(report->teams[seat], ".states"));
            if (report == &held) {
                EXPECT_EQ(states, uintmax_t{ticks} * sizeof(WorldState));
            } else {
                EXPECT_GE(states, uintmax_t{ticks} * sizeof(WorldState));
            }
        }
    }
    EXPECT_EQ(held.replay_hash, polled.replay_hash);
    for (const char* name : {"held", "polled"}) fs::remove_all(fresh_dir(name));
}

// The states an agent received, replayed offline through its edition's tactics, give
// exactly the commands it sent during the match.
TEST(Match, StatesReplayedThroughTamoDecideGiveTheCommandsSent) {
    const MatchSettings settings =
        match_settings(TAMO_HOMING_AGENT, TAMO_CHASE_AGENT, "decide", 150, unmissed_turn_ms, 3);
    const MatchReport report = play(settings);
    const char* editions[seat_count] = {"homing", "chase"};
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        ASSERT_EQ(report.counts[seat].behaviour.misses, 0);
        const std::string states = agent_file(team, ".states");
        const std::string out = agent_file(team, ".decided");
        ASSERT_EQ(run_program(TAMO_DECIDE, {editions[seat], states.c_str()}, out, out + ".err"), 0);
        const std::string decided = read_file(out);
        std::string commands;
        size_t answers = 0;
        for (size_t at = 0; at < decided.size();) {
            if (decided[at] == 0) {
                ++at;
                continue;
            }
            ASSERT_EQ(decided[at], 1);
            commands.append(decided, at + 1, sizeof(CommandRecord));
            at += 1 + sizeof(CommandRecord);
            ++answers;
        }
        EXPECT_EQ(answers, 150u);
        EXPECT_TRUE(commands == read_file(agent_file(team, ".commands"))) << editions[seat];
    }
    fs::remove_all(settings.out_dir);
}

// Each misbehaviour ends that agent's part (its heroes stand still), is named in the replay
// and the summary, and the match still plays to its end against a working agent.
TEST(Match, MisbehavingAgentsAreRecordedAndTheMatchGoesOn) {
    const struct {
        const char* mode;
        Outcome outcome;
    } cases[] = {
        {"never_connects", Outcome::no_connect},
        {"wrong_greeting", Outcome::bad_greeting},
        {"unknown_byte", Outcome::bad_byte},
        {"stops_mid_record", Outcome::truncated},
        {"exits", Outcome::exited},
        {"crashes", Outcome::exited},
        {"never_answers", Outcome::no_answer},
    };
    for (const auto& c : cases) {
        MatchSettings settings =
            match_settings(TAMO_HOMING_AGENT, fake_agent(c.mode), c.mode, 120, 30);
        settings.connect_ms = c.outcome == Outcome::no_connect ? 1500 : connect_ms;
        const MatchReport report = play(settings);
        const TeamReport& fake = report.teams[1];
        EXPECT_EQ(fake.outcome, c.outcome) << c.mode << ": " << fake.detail;
        EXPECT_EQ(report.teams[0].outcome, Outcome::played) << c.mode;
        EXPECT_EQ(report.ticks_played, 120) << c.mode;
        const std::string replay = read_file(report.replay_path);
        EXPECT_EQ(count_lines(replay), 124) << c.mode;  // and a think line per seat
        EXPECT_NE(replay.find("\"kind\":\"fault\",\"seat\":1"), std::string::npos) << c.mode;
        EXPECT_NE(replay.find(std::string("\"outcome\":\"") + outcome_name(c.outcome) + "\""),
                  std::string::npos);
        EXPECT_NE(summary_text(report).find(outcome_name(c.outcome)), std::string::npos) << c.mode;
        // Its heroes stood still from the fault on.
        const size_t last_tick = replay.rfind("{\"type\":\"tick\"");
        EXPECT_NE(replay.find("\"order\":-1", last_tick), std::string::npos) << c.mode;
        if (c.outcome == Outcome::exited && std::string(c.mode) == "exits") {
            EXPECT_NE(fake.detail.find("exit code 3"), std::string::npos) << fake.detail;
            EXPECT_NE(read_file(fake.stderr_path).find("fake agent: leaving"), std::string::npos);
        }
        if (c.outcome == Outcome::bad_byte) {
            EXPECT_NE(fake.last_bytes.find("78"), std::string::npos);
        }
        fs::remove_all(settings.out_dir);
    }
}

TEST(Match, CommandLineExitCodes) {
    const std::string dir = fresh_dir("cli");
    fs::create_directories(dir);
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const std::string missing = dir + "/no_such_agent";
    const std::string match_dir = dir + "/match";
    EXPECT_EQ(run_program(TAMO_MATCH, {"--agent1", missing.c_str(), "--out", match_dir.c_str()},
                          out, err),
              1);
    EXPECT_NE(read_file(err).find("agent program not found"), std::string::npos) << read_file(err);
    EXPECT_EQ(run_program(TAMO_MATCH, {"--ticks", "none"}, out, err), 2);
    // By default tamo_match plays the two editions built beside it.
    EXPECT_EQ(run_program(TAMO_MATCH,
                          {"--ticks", "40", "--seed", "9", "--out", match_dir.c_str(), "--json"},
                          out, err),
              0)
        << read_file(err);
    const std::string json = read_file(out);
    EXPECT_EQ(json.rfind("{\"host_version\":\"tamo_match", 0), 0u) << json;
    EXPECT_NE(json.find("\"seed\":9,\"ticks_played\":40,"), std::string::npos);
    EXPECT_NE(json.find("\"outcome\":\"played\""), std::string::npos);
    // The program writes the replay's page beside the replay.
    const std::string page = (fs::path(match_dir) / "replay.html").string();
    EXPECT_NE(json.find("\"replay_html\":\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"replay_html\":\"\""), std::string::npos) << json;
    EXPECT_GT(fs::file_size(page), fs::file_size(fs::path(match_dir) / "replay.jsonl"));
    fs::remove_all(dir);
}

// An agent against itself: the two games of a seed are the same game with the labels swapped,
// so every pair is even and the test of "0 or 400 Elo stronger" ends after three pairs. One
// game at a time: with more, the games under way as the verdict comes are played and counted.
TEST(Match, SeriesStopsAtItsVerdictAndItsResultsTallyAgain) {
    const std::string dir = fresh_dir("series");
    fs::create_directories(dir);
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const std::string results = "tamo-match/results.jsonl";
    fs::remove_all("tamo-match");
    ASSERT_EQ(run_program(TAMO_MATCH,
                          {"--agent0", TAMO_HOMING_AGENT, "--agent1", TAMO_HOMING_AGENT, "--games",
                           "20", "--ticks", "60", "--sprt", "0,400", "--jobs", "1"},
                          out, err),
              0)
        << read_output(err);
    const std::string text = read_output(out);
    EXPECT_NE(text.find("(0 0.5 1 1.5 2): 0 0 3 0 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("H0 accepted after 6 games\n"), std::string::npos) << text;
    const std::string lines = read_file(results);
    ASSERT_EQ(count_lines(lines), 6) << lines;
    EXPECT_EQ(lines.rfind("{\"seed\":1,\"ticks\":60,\"ticks_played\":60,", 0), 0u) << lines;
    const std::string second = lines.substr(lines.find('\n') + 1);
    EXPECT_EQ(second.rfind("{\"seed\":1,", 0), 0u);
    EXPECT_NE(second.find("\"agent0_seat\":1,\"labels\":[\""), std::string::npos) << second;
    EXPECT_NE(second.find(" (2)\",\""), std::string::npos) << second;
    // The file read back gives the same statistics; read twice, each game is reported and
    // counted once.
    EXPECT_EQ(run_program(TAMO_MATCH, {"--tally", results.c_str(), "--json"}, out, err), 0)
        << read_output(err);
    EXPECT_NE(read_output(out).find("\"pentanomial\":[0,0,3,0,0]"), std::string::npos);
    EXPECT_EQ(run_program(TAMO_MATCH, {"--tally", results.c_str(), results.c_str()}, out, err), 1);
    EXPECT_NE(read_output(err).find("results.jsonl:6: the same game as"), std::string::npos)
        << read_output(err);
    EXPECT_NE(read_output(out).find("\n6 games\n"), std::string::npos) << read_output(out);
    fs::remove_all("tamo-match");
    fs::remove_all(dir);
}

// A series reads like a harness: a line per game, the running totals now and then, the
// table at the end, and every path it prints is on disk. A game with a fault (here: the
// agent that leaves the match) keeps its files and prints its whole summary; --quiet prints
// only the table.
TEST(Match, SeriesPrintsALinePerGameAndOnlyPathsOnDisk) {
    const std::string dir = fresh_dir("series_lines");
    fs::create_directories(dir);
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const std::string games = dir + "/games";
    ASSERT_EQ(run_program(TAMO_MATCH,
                          {"--games", "24", "--ticks", "30", "--jobs", "2", "--out", games.c_str(),
                           "--name0", "homing", "--name1", "chase"},
                          out, err),
              0)
        << read_output(err);
    const std::string text = read_output(out);
    EXPECT_LE(count_lines(text), 2 * 24) << text;
    EXPECT_NE(text.find("game 24/24  seed 12  chase "), std::string::npos) << text;
    EXPECT_NE(text.find("\nafter [10/24 games] homing "), std::string::npos) << text;
    EXPECT_EQ(text.find("replay:"), std::string::npos) << text;
    const std::string results = (fs::path(games) / "results.jsonl").string();
    EXPECT_NE(text.find("results: " + results), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(results));

    const std::string faulty = fake_agent("exits");
    ASSERT_EQ(run_program(TAMO_MATCH,
                          {"--games", "2", "--ticks", "30", "--agent1", faulty.c_str(), "--out",
                           games.c_str()},
                          out, err),
              0)
        << read_output(err);
    const std::string faults = read_output(out);
    const size_t kept = faults.find("| files: ");
    ASSERT_NE(kept, std::string::npos) << faults;
    const size_t end = faults.find('\n', kept);
    EXPECT_TRUE(fs::is_directory(faults.substr(kept + 9, end - kept - 9))) << faults;
    EXPECT_NE(faults.find("exited at tick"), std::string::npos) << faults;
    for (size_t at = faults.find("replay:"); at != std::string::npos;
         at = faults.find("replay:", at + 1)) {
        const size_t start = faults.find_first_not_of(' ', at + 7);
        EXPECT_TRUE(fs::exists(faults.substr(start, faults.find(' ', start) - start))) << faults;
    }

    const std::string quiet = dir + "/quiet";
    ASSERT_EQ(
        run_program(TAMO_MATCH,
                    {"--games", "2", "--ticks", "30", "--quiet", "--out", quiet.c_str()}, out, err),
        0);
    EXPECT_EQ(read_output(out).find("game 1/2"), std::string::npos);
    EXPECT_NE(read_output(out).find("2 games"), std::string::npos);
    fs::remove_all(dir);
}

// Each results line without its duration, sorted: the games a series played, whatever
// order they ended in.
std::vector<std::string> games_recorded(const std::string& results) {
    std::vector<std::string> games;
    std::istringstream lines(read_file(results));
    for (std::string line; std::getline(lines, line);)
        games.push_back(line.substr(0, line.find(",\"elapsed_ms\":")));
    std::sort(games.begin(), games.end());
    return games;
}

std::vector<std::string> folder_entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Games played two at once are the games played one after another, replay for replay; by
// default a series keeps only its results, and --keep replays each replay and its page.
TEST(Match, GamesPlayedAtOnceAreTheGamesPlayedInTurnAndKeepWhatIsAsked) {
    const std::string dir = fresh_dir("jobs");
    fs::create_directories(dir);
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const std::string one = dir + "/one";
    const std::string two = dir + "/two";
    const char* turn_ms = "1000";
    ASSERT_EQ(run_program(TAMO_MATCH,
                          {"--games", "4", "--ticks", "80", "--turn-ms", turn_ms, "--jobs", "1",
                           "--keep", "replays", "--out", one.c_str()},
                          out, err),
              0)
        << read_file(err);
    ASSERT_EQ(run_program(TAMO_MATCH,
                          {"--games", "4", "--ticks", "80", "--turn-ms", turn_ms, "--jobs", "2",
                           "--out", two.c_str()},
                          out, err),
              0)
        << read_file(err);
    const std::vector<std::string> played = games_recorded(one + "/results.jsonl");
    ASSERT_EQ(played.size(), 4u);
    for (const std::string& game : played) {
        EXPECT_NE(game.find("\"misses\":[0,0],\"differing_ticks\":[0,0],\"sandboxed\":["),
                  std::string::npos)
            << game;
    }
    EXPECT_EQ(games_recorded(two + "/results.jsonl"), played);
    const std::vector<std::string> replay_and_page = {"replay.html", "replay.jsonl"};
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(folder_entries(fs::path(one) / ("game-" + std::to_string(k))), replay_and_page);
    EXPECT_EQ(folder_entries(two), std::vector<std::string>{"results.jsonl"});
    fs::remove_all(dir);
}

// Which seats are checked against which edition: our builds beside tamo_match by default,
// an edition named outright instead, none when told; a value it does not know is refused.
TEST(Match, EditionOptionsChooseWhatIsChecked) {
    const std::string dir = fresh_dir("editions");
    fs::create_directories(dir);
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const std::string match_dir = dir + "/match";
    const struct {
        std::vector<const char*> options;
        const char* seat0;  // the JSON of the seat's check, up to its count
        const char* seat1;
        bool seat1_differs;
    } cases[] = {
        {{}, "\"homing\",\"differing_ticks\":0,", "\"chase\",\"differing_ticks\":0,", false},
        {{"--edition0", "none"}, "null,\"differing_ticks\":0,", "\"chase\"", false},
        // The chase program checked against the homing edition: its commands differ.
        {{"--edition1", "homing"}, "\"homing\"", "\"homing\",\"differing_ticks\":", true},
    };
    for (const auto& c : cases) {
        std::vector<const char*> args = {"--ticks", "20", "--out", match_dir.c_str(), "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(run_program(TAMO_MATCH, args, out, err), 0) << read_output(err);
        const std::string json = read_output(out);
        const std::string key = "\"checked_against\":";
        const size_t seat0 = json.find(key);
        const size_t seat1 = json.find(key, seat0 + 1);
        ASSERT_NE(seat1, std::string::npos) << json;
        EXPECT_EQ(json.compare(seat0 + key.size(), std::strlen(c.seat0), c.seat0), 0) << json;
        EXPECT_EQ(json.compare(seat1 + key.size(), std::strlen(c.seat1), c.seat1), 0) << json;
        const size_t count = json.find("\"differing_ticks\":", seat1) + 18;
        EXPECT_EQ(json[count] != '0', c.seat1_differs) << json;
    }
    EXPECT_EQ(run_program(TAMO_MATCH, {"--edition0", "homer"}, out, err), 2);
    EXPECT_NE(read_output(err).find("bad value for --edition0: homer"), std::string::npos);
    fs::remove_all(dir);
}

// A command that differs from its edition's is a fault of the game: those ticks and no other
// are named in the replay, the summary and the results, and the game's files are kept, its
// commands too. The fake changes one target at ticks 5 and 9 of the chase edition's turns.
TEST(Match, CommandsThatDifferFromTheEditionAreFaultsOfTheGame) {
    const std::string dir = fresh_dir("differ");
    fs::create_directories(dir);
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const std::string series = dir + "/series";
    const std::string fake = fake_agent("doctors_chase");
    const std::string turn_ms = std::to_string(unmissed_turn_ms);
    ASSERT_EQ(
        run_program(TAMO_MATCH,
                    {"--agent1", fake.c_str(), "--edition1", "chase", "--games", "2", "--ticks",
                     "20", "--turn-ms", turn_ms.c_str(), "--jobs", "1", "--out", series.c_str()},
                    out, err),
        0)
        << read_output(err);
    // The second game of the pair has the fake in seat 0.
    const std::string text = read_output(out);
    for (const char* line : {"commands checked: seat 0 homing, seat 1 chase\n"
                             "seat 1: 2 ticks differ from the chase edition (first at tick 5)\n",
                             "commands checked: seat 0 chase, seat 1 homing\n"
                             "seat 0: 2 ticks differ from the chase edition (first at tick 5)\n"})
        EXPECT_NE(text.find(line), std::string::npos) << text;
    const std::string results = read_file(series + "/results.jsonl");
    EXPECT_NE(results.find("\"differing_ticks\":[0,2]"), std::string::npos) << results;
    EXPECT_NE(results.find("\"differing_ticks\":[2,0]"), std::string::npos) << results;
    for (int game = 1; game <= 2; ++game) {
        const fs::path folder = fs::path(series) / ("game-" + std::to_string(game));
        const int fake_seat = game == 1 ? 1 : 0;
        int commands_kept = 0;
        for (const std::string& name : folder_entries(folder))
            commands_kept += name.ends_with(".commands") ? 1 : 0;
        EXPECT_EQ(commands_kept, 2) << folder;
        std::istringstream lines(read_file((folder / "replay.jsonl").string()));
        std::string line;
        std::getline(lines, line);
        EXPECT_NE(line.find("\"edition\":\"chase\",\"states\":\""), std::string::npos) << line;
        const std::string event = "{\"kind\":\"differ\",\"seat\":" + std::to_string(fake_seat) +
                                  ",\"detail\":\"command differs from the chase edition\"}";
        for (int tick = 0; tick < 20; ++tick) {
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line.find("\"differ\"") != std::string::npos, tick == 5 || tick == 9)
                << "tick " << tick << ": " << line;
            if (tick == 5 || tick == 9) {
                EXPECT_NE(line.find(event), std::string::npos) << line;
            }
        }
        // Each seat's think times, then the result.
        for (int seat = 0; seat < seat_count; ++seat) {
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line.rfind("{\"type\":\"think\",\"seat\":" + std::to_string(seat), 0), 0u);
        }
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_NE(line.find("\"differing_ticks\":2,"), std::string::npos) << line;
        EXPECT_EQ(line.find("differing_ticks"), line.rfind("differing_ticks")) << line;
    }
    fs::remove_all(dir);
}

// Hostile agents: whatever they do, the match ends on time, its replay is written, and
// nothing of theirs outlives it.
std::uintmax_t largest_stderr_file(const std::string& dir) {
    std::uintmax_t largest = 0;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(dir, failed)) {
        if (entry.path().extension() != ".stderr") continue;
        const std::uintmax_t size = fs::file_size(entry.path(), failed);
        if (!failed && size > largest) largest = size;
    }
    return largest;
}

TEST(Match, AnAgentThatFloodsItsStandardErrorIsCutWhileItPlays) {
    const MatchSettings settings = match_settings(TAMO_HOMING_AGENT, fake_agent("floods_errors"),
                                                  "floods", 150, unmissed_turn_ms);
    // Watched from outside while the match runs: the cap holds during the match, not only
    // at its end.
    std::atomic<bool> playing{true};
    std::atomic<std::uintmax_t> largest{0};
    std::thread watcher([&] {
        while (playing.load()) {
            const std::uintmax_t size = largest_stderr_file(settings.out_dir);
            if (size > largest.load()) largest.store(size);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const MatchReport report = play(settings);
    playing.store(false);
    watcher.join();
    const TeamReport& flood = report.teams[1];
    EXPECT_EQ(flood.outcome, Outcome::played) << flood.detail;
    EXPECT_EQ(report.ticks_played, 150);
    EXPECT_TRUE(flood.stderr_truncated);
    const std::uintmax_t kept = fs::file_size(flood.stderr_path);
    EXPECT_GE(kept, static_cast<std::uintmax_t>(stderr_cap_bytes));
    EXPECT_LT(kept, static_cast<std::uintmax_t>(stderr_cap_bytes) + 200);
    EXPECT_LT(largest.load(), static_cast<std::uintmax_t>(stderr_cap_bytes) + 200)
        << "the standard error grew past its cap during the match";
    fs::remove_all(settings.out_dir);
}

TEST(Match, HostileRegistrationsAndLateAnswersLeaveASoundRecord) {
    const struct {
        const char* mode;
        int32_t turn_ms;
    } cases[] = {{"connects_twice", unmissed_turn_ms}, {"answers_at_deadline", 30}};
    for (const auto& c : cases) {
        const int32_t ticks = 120;
        const MatchSettings settings =
            match_settings(TAMO_HOMING_AGENT, fake_agent(c.mode), c.mode, ticks, c.turn_ms);
        const MatchReport report = play(settings);
        EXPECT_EQ(report.ticks_played, ticks) << c.mode;
        EXPECT_EQ(report.teams[0].outcome, Outcome::played) << c.mode;
        const std::string replay = read_file(report.replay_path);
        EXPECT_EQ(count_lines(replay), ticks + 4) << c.mode;  // and a think line per seat
        EXPECT_EQ(fs::file_size(agent_file(report.teams[1], ".commands")) % sizeof(CommandRecord),
                  0u)
            << c.mode;
        // Deadlines bound the match: at most every turn waited for in full, and a margin.
        EXPECT_LT(report.elapsed_ms, int64_t{ticks} * c.turn_ms + 10000) << c.mode;
        if (std::string(c.mode) == "connects_twice") {
            EXPECT_EQ(report.teams[1].outcome, Outcome::played) << report.teams[1].detail;
            // Control characters reach neither the terminal nor the replay unescaped.
            const std::string summary = summary_text(report);
            for (const char ch : summary) {
                const auto u = static_cast<unsigned char>(ch);
                EXPECT_TRUE(u >= 0x20 || ch == '\n') << "control byte " << int{u} << " in summary";
            }
            EXPECT_NE(replay.find("\\u0007"), std::string::npos);
            EXPECT_EQ(report.teams[1].hero_names[0], std::string(20, 'H'));
        } else {
            EXPECT_GT(report.counts[1].behaviour.misses, 0) << "no answer came late";
        }
        fs::remove_all(settings.out_dir);
    }
}

#ifndef _WIN32
// An agent that ends by itself still takes everything it started with it.
// Gone, or a zombie that nobody reaps (an orphan here goes to a process 1 that may not reap).
bool is_running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] != 'Z';
}

TEST(Match, NothingAnAgentStartedOutlivesTheMatch) {
    const MatchSettings settings = match_settings(TAMO_HOMING_AGENT, fake_agent("leaves_a_child"),
                                                  "child", 60, unmissed_turn_ms);
    const MatchReport report = play(settings);
    EXPECT_EQ(report.teams[1].outcome, Outcome::exited) << report.teams[1].detail;
    const std::string errors = read_file(report.teams[1].stderr_path);
    const size_t at = errors.find("child ");
    ASSERT_NE(at, std::string::npos) << errors.substr(0, 200);
    const pid_t child = static_cast<pid_t>(std::stol(errors.substr(at + 6)));
    ASSERT_GT(child, 1);
    EXPECT_FALSE(is_running(child)) << "child " << child << " still runs";
    const std::uintmax_t after_the_match = fs::file_size(report.teams[1].stderr_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fs::file_size(report.teams[1].stderr_path), after_the_match)
        << "something still writes into the match folder";
    fs::remove_all(settings.out_dir);
}
#endif
