// tamo_decide end to end: the built program replays a file of states and its output is
// compared with the turn rule and tactics run in this process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "json/json_reader.h"
#include "link/turn.h"
#include "tactics/chase.h"
#include "tactics/homing.h"
#include "tests/built_tool_path.h"
#include "tests/fixtures/world_fixture.h"

namespace {

using Bytes = std::vector<char>;

std::string tool_path() {
    return built_tool_path(TAMO_DECIDE_PATH);
}

// A temp path with two random draws in hex, so files from separate runs do not clash. The
// random_device is static and shared by every call.
std::string unique_path(const std::string& stem) {
    static std::random_device random;
    std::ostringstream name;
    name << ::testing::TempDir() << "tamo_decide_" << stem << "_" << std::hex << random()
         << random();
    return name.str();
}

// An unopenable file yields empty bytes, as the stream gives nothing to the iterators.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends the record's bytes exactly as they lie in memory, the layout the tool reads and writes.
// It is used here for WorldState and CommandRecord.
template <typename Record>
void append(Bytes& bytes, const Record& record) {
    const char* begin = reinterpret_cast<const char*>(&record);
    bytes.insert(bytes.end(), begin, begin + sizeof record);
}

// out stays raw bytes because the tool's binary output mixes flag bytes with CommandRecord images.
struct ToolRun {
    int exit_code;
    Bytes out;
    std::string err;
};

// Runs the tool with `arguments` (already quoted where needed) and collects what it wrote.
ToolRun run_tool(const std::string& arguments) {
    const std::string out_path = unique_path("out");
    const std::string err_path = unique_path("err");
    // The tool path is quoted here, but `arguments` go in as written, so callers quote paths with
    // in_quotes and may use shell redirection such as '<'.
    std::string command =
        "\"" + tool_path() + "\" " + arguments + " >\"" + out_path + "\" 2>\"" + err_path + "\"";
#ifdef _WIN32
    command = "\"" + command + "\"";  // cmd.exe strips one outer pair of quotes
#endif
    // On POSIX std::system returns a wait status, decoded below, and a program ended by a signal
    // counts as -1. On Windows the returned value is taken as the exit code directly.
    const int status = std::system(command.c_str());
    ToolRun run;
#ifdef _WIN32
    run.exit_code = status;
#else
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    run.out = read_file(out_path);
    const Bytes err = read_file(err_path);
    run.err.assign(err.begin(), err.end());
    // The output files are removed once read, so repeated runs leave nothing behind.
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}

std::string in_quotes(const std::string& path) {
    return "\"" + path + "\"";
}

// A short recorded match: a repeated tick, a hero that moves, a hero that comes off status 0.
std::vector<WorldState> recorded_states() {
    std::vector<WorldState> states;
    WorldState state = open_field_state();
    // Rival 1's position reappears as hero 1's target in the homing JSON test.
    state.rivals[1].pos = {100.1, -300.0};
    state.heroes[1].status = 0;
    // Ticks 1, 1, 2, 2, 3: the repeat of each tick goes unanswered, so three of the five states
    // are answered.
    const int32_t ticks[] = {1, 1, 2, 2, 3};
    for (size_t n = 0; n < std::size(ticks); ++n) {
        state.tick = ticks[n];
        // Hero 0 moves 40 along x per state, from -600 to -440, so even states that repeat a tick
        // differ.
        state.heroes[0].pos.x = -600.0 + 40.0 * static_cast<double>(n);
        // Hero 1 is at status 0 for states 0 to 2 and at 1 from state 3 on, the split
        // ExplainAddsWhyToTheSameCommands checks.
        state.heroes[1].status = n < 3 ? 0 : 1;
        states.push_back(state);
    }
    return states;
}

Bytes as_bytes(const std::vector<WorldState>& states) {
    Bytes bytes;
    for (const WorldState& state : states) append(bytes, state);
    return bytes;
}

// What the tool must write for `states`: the same turn rule and tactics, run here.
Bytes expected_output(const std::vector<WorldState>& states, DecideFn decide) {
    // Builds the tool's binary format: one byte per state, 1 followed by the CommandRecord when
    // take_turn answered, or 0 alone when it did not.
    Bytes bytes;
    // One fresh TurnMemory carries across all the states, as it does in a single run of the tool.
    TurnMemory memory = fresh_turn_memory();
    for (const WorldState& state : states) {
        CommandRecord command{};
        const bool answered = take_turn(state, memory, decide, command);
        bytes.push_back(answered ? 1 : 0);
        if (answered) append(bytes, command);
    }
    return bytes;
}

class DecideTool : public ::testing::Test {
  protected:
    // Each test gets its own input path, and the file is removed afterwards.
    void SetUp() override { input_path = unique_path("in"); }
    void TearDown() override { std::remove(input_path.c_str()); }
    std::string input_path;
};

TEST_F(DecideTool, ReplaysARecordedSequenceThroughEitherEdition) {
    const std::vector<WorldState> states = recorded_states();
    write_file(input_path, as_bytes(states));
    struct Edition {
        const char* name;
        DecideFn decide;
    };
    for (const Edition& edition :
         {Edition{"homing", &homing::decide}, Edition{"chase", &chase::decide}}) {
        SCOPED_TRACE(edition.name);
        const ToolRun run = run_tool(std::string(edition.name) + " " + in_quotes(input_path));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const Bytes expected = expected_output(states, edition.decide);
        // Ticks 1, 2 and 3 are answered, the repeats of 1 and 2 are not.
        ASSERT_EQ(expected.size(), 3 * (1 + sizeof(CommandRecord)) + 2);
        EXPECT_EQ(run.out, expected);
    }
}

TEST_F(DecideTool, ReadsStandardInput) {
    const std::vector<WorldState> states = recorded_states();
    write_file(input_path, as_bytes(states));
    // '<' is shell redirection, so the tool gets no file argument and reads the same bytes from
    // standard input.
    const ToolRun run = run_tool("chase <" + in_quotes(input_path));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, expected_output(states, &chase::decide));
}

TEST_F(DecideTool, WritesOneJsonObjectPerState) {
    std::vector<WorldState> states = recorded_states();
    // Keeps tick 1 and its repeat only, which gives one answered and one unanswered JSON line.
    states.resize(2);
    write_file(input_path, as_bytes(states));
    const ToolRun run = run_tool("homing --json " + in_quotes(input_path));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // Each hero's five option slots hold the same default, since homing leaves the extras as
    // set_default_extras wrote them.
    const std::string extras = "[5,5,5,5,5]";
    const std::string expected =
        "{\"answered\":true,\"tick\":1,\"orders\":[1,0,1],\"targets\":[[0,0],[100.1,-300],[0,0]],"
        "\"extras\":[" +
        extras + "," + extras + "," + extras +
        "]}\n"
        "{\"answered\":false,\"tick\":1}\n";
    EXPECT_EQ(std::string(run.out.begin(), run.out.end()), expected);
}

std::vector<std::string> lines_of(const Bytes& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // getline drops each '\n' and yields no empty piece after the last one, so the count of lines
    // equals the count of states.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

JsonValue parsed(const std::string& line) {
    JsonValue value;
    std::string problem;
    // A line that is not JSON fails the test here, but the function still returns what read_json
    // left, so later checks may fail as well.
    EXPECT_TRUE(read_json(line, value, problem)) << problem << ": " << line;
    return value;
}

TEST_F(DecideTool, ExplainAddsWhyToTheSameCommands) {
    const std::vector<WorldState> states = recorded_states();
    write_file(input_path, as_bytes(states));
    const ToolRun plain = run_tool("chase --json " + in_quotes(input_path));
    const ToolRun explained = run_tool("chase --explain " + in_quotes(input_path));
    EXPECT_EQ(explained.exit_code, 0) << explained.err;
    const std::vector<std::string> plain_lines = lines_of(plain.out);
    const std::vector<std::string> lines = lines_of(explained.out);
    ASSERT_EQ(lines.size(), states.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        SCOPED_TRACE(n);
        const JsonValue value = parsed(lines[n]);
        const bool answered = value.find("answered")->boolean;
        // The command's keys come first, as --json writes them; the reasons follow.
        const std::string command = plain_lines[n].substr(0, plain_lines[n].size() - 1);
        EXPECT_EQ(lines[n].compare(0, command.size(), command), 0) << lines[n];
        // Only answered states carry a heroes array, and every answered one does.
        ASSERT_EQ(value.find("heroes") != nullptr, answered);
        if (!answered) continue;
        const JsonValue& heroes = *value.find("heroes");
        ASSERT_EQ(heroes.items.size(), 3u);
        // Hero 1 stands at status 0 for the first three states: it runs at rival 1 unsearched.
        const JsonValue& hero1 = heroes.items[1];
        EXPECT_EQ(hero1.find("step")->text, n < 3 ? "run" : "chase");
        EXPECT_EQ(hero1.find("rival")->text, n < 3 ? "1" : "0");
        EXPECT_EQ(hero1.find("search")->kind,
                  n < 3 ? JsonValue::Kind::null : JsonValue::Kind::object);
        // Hero 0's search ends "direct" in every answered state, and without --tree no search
        // carries a tree.
        const JsonValue& search0 = *heroes.items[0].find("search");
        EXPECT_EQ(search0.find("end")->text, "direct");
        EXPECT_EQ(search0.find("tree"), nullptr);
    }
}

TEST_F(DecideTool, TreeGivesOneHerosWholeSearchAtOneTick) {
    std::vector<WorldState> states = recorded_states();
    for (WorldState& state : states) {
        state.obstacles[0] = {-300.0, 0.0};  // between hero 0 and the centre
        state.obstacle_count = 1;
    }
    write_file(input_path, as_bytes(states));
    // --tree 2:0 asks for the whole search of hero 0 at tick 2.
    const ToolRun run = run_tool("homing --tree 2:0 " + in_quotes(input_path));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), states.size());
    int trees = 0;
    for (const std::string& line : lines) {
        const JsonValue value = parsed(line);
        const JsonValue* heroes = value.find("heroes");
        // Lines for unanswered states have no heroes array, so the loop does not run for them.
        for (size_t i = 0; heroes && i < heroes->items.size(); ++i) {
            const JsonValue* search = heroes->items[i].find("search");
            // search is null for a hero that made no route search, so find is called only when it
            // is an object.
            const JsonValue* tree =
                search->kind == JsonValue::Kind::object ? search->find("tree") : nullptr;
            if (tree == nullptr) continue;
            ++trees;
            EXPECT_EQ(value.find("tick")->text, "2");
            EXPECT_EQ(i, 0u);
            EXPECT_EQ(search->find("end")->text, "found");
            // Whole and exact: every node, with the coordinates the search computed.
            const size_t nodes = std::stoul(search->find("nodes")->text);
            // drawn equals nodes, so the tree is whole: two coordinates and one code per node.
            EXPECT_EQ(tree->find("drawn")->text, search->find("nodes")->text);
            EXPECT_EQ(tree->find("points")->items.size(), 2 * nodes);
            EXPECT_EQ(tree->find("codes")->items.size(), nodes);
            const JsonValue& route = *search->find("route");
            const JsonValue& points = *tree->find("points");
            const size_t last = nodes - 1;  // a found search ends at its newest node
            // The route's first point is compared, as exact text, with that newest node, so the
            // route is listed from the search's end.
            EXPECT_EQ(route.items[0].items[0].text, points.items[2 * last].text);
            EXPECT_EQ(route.items[0].items[1].text, points.items[2 * last + 1].text);
        }
    }
    // Tick 2 appears in two states, but only the answered one gives a tree, so exactly one
    // appears.
    EXPECT_EQ(trees, 1);
}

TEST_F(DecideTool, JsonWritesCoordinatesThatAreNotNumbersAsNull) {
    WorldState state = open_field_state();
    state.heroes[0].status = 0;  // the chase sends it straight to rival 1, copied unchanged
    state.rivals[1].pos = {std::numeric_limits<double>::quiet_NaN(), 2.5};
    write_file(input_path, as_bytes({state}));
    const ToolRun run = run_tool("chase " + in_quotes(input_path) + " --json");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // A coordinate that is not a number is written as null, which keeps the line valid JSON, while
    // 2.5 beside it is written unchanged.
    EXPECT_NE(std::string(run.out.begin(), run.out.end()).find("\"targets\":[[null,2.5],"),
              std::string::npos);
}

TEST_F(DecideTool, TrailingPartialRecordIsAnErrorAfterTheWholeOnes) {
    const std::vector<WorldState> states = recorded_states();
    Bytes input = as_bytes(states);
    // Two whole records plus 100 stray bytes. The tool must answer both whole records, then fail
    // with exit 1.
    input.resize(2 * sizeof(WorldState) + 100);
    write_file(input_path, input);
    const ToolRun run = run_tool("homing " + in_quotes(input_path));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("partial record"), std::string::npos) << run.err;
    const std::vector<WorldState> whole(states.begin(), states.begin() + 2);
    EXPECT_EQ(run.out, expected_output(whole, &homing::decide));
}

TEST_F(DecideTool, EmptyInputWritesNothing) {
    // An empty input has no records and no partial record, so it is a success with no output.
    write_file(input_path, {});
    const ToolRun run = run_tool("chase " + in_quotes(input_path));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST_F(DecideTool, RefusesBadArguments) {
    write_file(input_path, as_bytes(recorded_states()));
    // A command line it does not understand is 2, with the usage; a file it cannot use 1.
    struct Case {
        std::string arguments;
        std::string message;
        int exit_code;
    };
#ifdef _WIN32
    // A path that opens but is not a regular file: NUL on Windows, /dev/zero elsewhere.
    const std::string device_path = "NUL";
#else
    const std::string device_path = "/dev/zero";
#endif
    // In the --tree cases, '3' and '3:3' are refused as values with exit 2. '99:0' is well formed
    // and fails only at the end, with exit 1.
    const Case cases[] = {
        {"tactical " + in_quotes(input_path), "unknown edition", 2},
        {"", "no edition", 2},
        {"homing " + in_quotes(input_path + ".missing"), "cannot open", 1},
        // Only a regular file: a device would never end, a FIFO would hold the tool.
        {"homing " + in_quotes(device_path), "is a device", 1},
        {"homing " + in_quotes(::testing::TempDir() + "."), "is a folder", 1},
        {"homing --yaml " + in_quotes(input_path), "unknown option", 2},
        {"homing " + in_quotes(input_path) + " " + in_quotes(input_path), "too many arguments", 2},
        {"homing --tree 3 " + in_quotes(input_path), "bad value for --tree: 3", 2},
        {"homing --tree 3:3 " + in_quotes(input_path), "bad value for --tree: 3:3", 2},
        {"homing " + in_quotes(input_path) + " --tree", "missing value after --tree", 2},
        {"homing --tree 99:0 " + in_quotes(input_path), "no answered state has tick 99", 1},
        // The options of an agent's seat serve --agent only; the reasons are our editions'.
        {"homing --turn-ms 20 " + in_quotes(input_path), "serve an --agent", 2},
        {"homing --sandbox off " + in_quotes(input_path), "serve an --agent", 2},
        {"--agent " + in_quotes(tool_path()) + " --explain " + in_quotes(input_path),
         "not an --agent's", 2},
        {"--agent " + in_quotes(tool_path()) + " homing " + in_quotes(input_path),
         "an edition or --agent PATH, not both", 2},
        {"--agent " + in_quotes(tool_path()) + " --agent-limits memory=lots " +
             in_quotes(input_path),
         "bad value for --agent-limits", 2},
        {"--agent " + in_quotes(input_path + ".missing") + " " + in_quotes(input_path),
         "agent program not found", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = run_tool(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code);
        // A tick that never came is known only at the end, after the states were written.
        if (c.message.find("no answered") == std::string::npos) {
            EXPECT_TRUE(run.out.empty());
        }
        // Only command line problems, exit 2, print the usage. Problems with files or agents, exit
        // 1, give only their message.
        if (c.exit_code == 2) {
            EXPECT_NE(run.err.find("usage: tamo_decide"), std::string::npos);
        }
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
