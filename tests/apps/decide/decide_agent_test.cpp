// tamo_decide --agent end to end: a recorded match's state streams, served to our editions'
// programs through the one-seat host, give back the commands the match recorded byte for byte,
// and agents that fault are reported as tamo_match reports them, with the tick.
#include <string>
#include <vector>

#include "tests/host/match/match_helpers.h"

namespace {

// One match recorded for every test here: homing in seat 0, chase in seat 1.
const MatchReport& recorded_match() {
    static const MatchReport report = play(match_settings(
        TAMO_HOMING_AGENT, TAMO_CHASE_AGENT, "decide_agent", 400, unmissed_turn_ms, 3));
    return report;
}

struct DecideRun {
    int exit_code;
    std::string out;  // as written: the binary answers keep their bytes
    std::string err;  // without Windows line ends
};

DecideRun decide(const std::vector<std::string>& words) {
    static int runs = 0;
    const std::string dir = fs::path(recorded_match().out_dir).parent_path().string();
    const std::string stem =
        (fs::path(dir) / ("decide_run_" + std::to_string(platform::current_process_id()) + "_" +
                          std::to_string(++runs)))
            .string();
    std::vector<const char*> args;
    for (const std::string& word : words) args.push_back(word.c_str());
    DecideRun run{run_program(TAMO_DECIDE, args, stem + ".out", stem + ".err"), {}, {}};
    run.out = read_file(stem + ".out");
    run.err = read_output(stem + ".err");
    fs::remove(stem + ".out");
    fs::remove(stem + ".err");
    return run;
}

// The commands of a binary answer stream, one after another, as a .commands file holds them.
std::string commands_of(const std::string& answers) {
    std::string commands;
    for (size_t at = 0; at < answers.size();) {
        const bool answered = answers[at] == 1;
        if (answered) commands += answers.substr(at + 1, sizeof(CommandRecord));
        at += answered ? 1 + sizeof(CommandRecord) : 1;
    }
    return commands;
}

std::string write_stream(const std::string& name, const std::string& bytes) {
    const std::string path = (fs::path(recorded_match().out_dir) / (name + ".states")).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Each record of a stream, with every third one sent twice, as a poll-paced seat may be sent
// a tick: the agent passes the second without a command.
std::string with_repeated_ticks(const std::string& states) {
    std::string doubled;
    const size_t size = sizeof(WorldState);
    for (size_t k = 0; k * size < states.size(); ++k) {
        doubled += states.substr(k * size, size);
        if (k % 3 == 0) doubled += states.substr(k * size, size);
    }
    return doubled;
}

#ifdef _WIN32
const char* const no_sandbox_here = "off";  // Windows has none: auto would only say so
#else
const char* const no_sandbox_here = "auto";
#endif

TEST(DecideAgent, OurEditionsAnswerTheirStatesAsTheEditionsDo) {
    const MatchReport& match = recorded_match();
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = match.teams[seat];
        SCOPED_TRACE(team.agent);
        const std::string edition = edition_name(*edition_of(team.agent));
        const std::string recorded = agent_file(team, ".states");
        const std::string commands = read_file(agent_file(team, ".commands"));
        ASSERT_EQ(commands.size(), 400 * sizeof(CommandRecord));

        // The recorded stream gives the recorded commands, byte for byte.
        const DecideRun served =
            decide({"--agent", team.agent, recorded, "--sandbox", no_sandbox_here});
        EXPECT_EQ(served.exit_code, 0) << served.err;
        EXPECT_EQ(commands_of(served.out), commands);
        EXPECT_EQ(served.out, decide({edition, recorded}).out);

        // A stream with ticks sent twice, in both forms, and one cut short: the agent's
        // answers are the edition's, the passed states included, and a stream that breaks off
        // is an error once its whole records were served.
        const std::string states = read_file(recorded);
        const std::string repeated = write_stream("repeated", with_repeated_ticks(states));
        const std::string cut = write_stream("cut", states.substr(0, 50 * sizeof(WorldState) + 7));
        const struct {
            std::vector<std::string> words;
            int exit_code;
        } cases[] = {{{repeated}, 0}, {{repeated, "--json"}, 0}, {{cut}, 1}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.words));
            std::vector<std::string> by_agent = {"--agent", team.agent, "--sandbox", "off"};
            std::vector<std::string> by_edition = {edition};
            by_agent.insert(by_agent.end(), c.words.begin(), c.words.end());
            by_edition.insert(by_edition.end(), c.words.begin(), c.words.end());
            const DecideRun agent = decide(by_agent);
            const DecideRun expected = decide(by_edition);
            EXPECT_EQ(agent.exit_code, c.exit_code) << agent.err;
            EXPECT_EQ(expected.exit_code, c.exit_code) << expected.err;
            EXPECT_EQ(agent.out, expected.out);
            EXPECT_FALSE(agent.out.empty());
        }
        EXPECT_NE(decide({"--agent", team.agent, cut, "--sandbox", "off"})
                      .err.find("trailing partial record of 7 bytes after 50 whole records"),
                  std::string::npos);
    }
}

// Agents that break the conversation: each is reported with tamo_match's outcome, the tick
// and its words, after the answers it gave before.
struct FaultCase {
    const char* mode;
    std::vector<std::string> options;
    bool long_stream;  // enough states to flood a reader that stops
    const char* outcome;
    const char* said;  // the fault's lines, or what the agent wrote
    size_t answers;    // commands written before the fault
};

const FaultCase fault_cases[] = {
    {"exits", {}, false, "exited", "fault at tick 4: ended with exit code 3", 5},
    {"exits", {}, false, "exited", "agent: fake agent: leaving", 5},
    {"unknown_byte", {}, false, "bad-byte", "fault at tick 4: sent byte 0x78", 5},
    {"wrong_greeting", {}, false, "bad-greeting", "fault before play: greeting byte 0", 0},
    {"never_connects",
     {"--connect-ms", "300"},
     false,
     "no-connect",
     "fault before play: did not open its pipe within 300 ms",
     0},
    {"never_answers",
     {"--turn-ms", "10"},
     false,
     "no-answer",
     "fault at tick 0: no command for 40 turns in a row",
     0},
    {"stops_mid_record",
     {"--turn-ms", "10"},
     false,
     "truncated",
     "fault at tick 5: stopped in the middle of a message",
     5},
    {"request_flooder", {}, true, "flooded", "asked for states faster than it read them", 0},
};

TEST(DecideAgent, FaultsAreToldAsTamoMatchTellsThemWithTheTick) {
    const std::string states = read_file(agent_file(recorded_match().teams[0], ".states"));
    const std::string recorded = write_stream("faults", states);
    const std::string long_stream = write_stream("long", states + states + states);
    for (const FaultCase& c : fault_cases) {
        SCOPED_TRACE(std::string(c.mode) + ": " + c.said);
        std::vector<std::string> words = {"--agent", fake_agent(c.mode),
                                          c.long_stream ? long_stream : recorded, "--sandbox",
                                          no_sandbox_here};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const DecideRun run = decide(words);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find(std::string(": ") + c.outcome + "\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(commands_of(run.out).size(), c.answers * sizeof(CommandRecord));
    }
}

// An agent whose answers come after the turn's deadline is still heard: its commands are
// written, and the late ones are named.
TEST(DecideAgent, LateAnswersAreWrittenAndNamed) {
    const std::string states = read_file(agent_file(recorded_match().teams[0], ".states"));
    const std::string short_stream =
        write_stream("short", states.substr(0, 30 * sizeof(WorldState)));
    const DecideRun run = decide({"--agent", fake_agent("answers_at_deadline"), short_stream,
                                  "--sandbox", "off", "--turn-ms", "1"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.size(), 30 * (1 + sizeof(CommandRecord)));
    EXPECT_NE(run.err.find("30 answers came after --turn-ms 1: ticks 0, 1, 2,"), std::string::npos)
        << run.err;
}

}  // namespace
