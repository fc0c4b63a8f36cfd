// tamo_match from recorded positions, whole: --from REPLAY:TICK gives back the recorded game
// from tick 0 and plays on from the recorded world at any other tick; a book of positions
// plays each twice in pairs, tallies and shards as seeds do; --save-positions writes a book
// of a folder of replays. Whatever cannot be rebuilt is refused, exit code 2, naming the file
// and the tick.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "tests/host/match/match_helpers.h"

namespace {

struct ProgramRun {
    int code;
    std::string out;
    std::string err;
};

const std::string turn_ms = std::to_string(unmissed_turn_ms);

ProgramRun run_match_program(const std::string& dir, std::vector<std::string> args) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const std::string out = dir + "/out.txt";
    const std::string err = dir + "/err.txt";
    const int code = run_program(TAMO_MATCH, argv, out, err);
    return {code, read_output(out), read_output(err)};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

JsonValue json_of(const std::string& text) {
    JsonValue value;
    std::string problem;
    EXPECT_TRUE(read_json(text, value, problem)) << problem << "\n" << text.substr(0, 300);
    return value;
}

// A value written back as the writer writes it, to compare two files' values exactly.
std::string text_of(const JsonValue* value) {
    if (value == nullptr) return "(missing)";
    switch (value->kind) {
        case JsonValue::Kind::null:
            return "null";
        case JsonValue::Kind::boolean:
            return value->boolean ? "true" : "false";
        case JsonValue::Kind::number:
            return value->text;
        case JsonValue::Kind::string:
            return "\"" + value->text + "\"";
        case JsonValue::Kind::array: {
            std::string out = "[";
            for (const JsonValue& item : value->items) out += text_of(&item) + ",";
            return out + "]";
        }
        case JsonValue::Kind::object:
            break;
    }
    return "{...}";
}

std::string field(const std::string& json, const std::string& key) {
    const JsonValue value = json_of(json);
    return text_of(value.find(key));
}

// The line of `tick` in a replay's lines (the header is line 1).
const std::string& tick_line(const std::vector<std::string>& lines, int32_t first, int32_t tick) {
    return lines.at(static_cast<size_t>(tick - first + 1));
}

std::string changed(std::string line, const std::string& from, const std::string& to) {
    const size_t at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) line.replace(at, from.size(), to);
    return line;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The sources the tests play from: seed 1 as our editions play it by default, and a small
// library of two short games with the seats swapped.
class Positions : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = fresh_dir("positions");
        fs::create_directories(dir);
        const ProgramRun seed = run_match_program(
            dir, {"--seed", "1", "--turn-ms", turn_ms, "--out", dir + "/seed-1", "--json"});
        ASSERT_EQ(seed.code, 0) << seed.err;
        seed_1_hash = field(seed.out, "replay_hash");
        const ProgramRun library =
            run_match_program(dir, {"--games", "2", "--ticks", "200", "--turn-ms", turn_ms,
                                    "--keep", "replays", "--out", dir + "/library", "--quiet"});
        ASSERT_EQ(library.code, 0) << library.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::string dir;
    static std::string seed_1_hash;
    static std::string seed_1() { return dir + "/seed-1/replay.jsonl"; }
};

std::string Positions::dir;
std::string Positions::seed_1_hash;

}  // namespace

// From tick 0 a replay is the seed's own game: the same replay hash for our editions.
TEST_F(Positions, FromTickZeroIsTheRecordedGame) {
    const struct {
        const char* seed;
        const char* hash;  // the editions' known hashes at the default length
    } seeds[] = {{"1", "c172acdec1f82e6c"},
                 {"2", "f6cc5369e82fe178"},
                 {"3", "bb86077fb5f6cae5"},
                 {"4", "45be3ef4628df7a0"}};
    for (const auto& s : seeds) {
        const std::string source = dir + "/zero-" + s.seed;
        ProgramRun played = run_match_program(
            dir, {"--seed", s.seed, "--turn-ms", turn_ms, "--out", source, "--json"});
        ASSERT_EQ(played.code, 0) << played.err;
        EXPECT_EQ(field(played.out, "replay_hash"), std::string("\"") + s.hash + "\"");
        const ProgramRun again =
            run_match_program(dir, {"--from", source + "/replay.jsonl:0", "--turn-ms", turn_ms,
                                    "--out", source + "-again", "--json"});
        ASSERT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(field(again.out, "replay_hash"), field(played.out, "replay_hash")) << s.seed;
        EXPECT_EQ(field(again.out, "ticks_played"), "1200");
        EXPECT_NE(
            again.out.find(std::string("\"from\":{\"replay_hash\":\"") + s.hash + "\",\"tick\":0}"),
            std::string::npos)
            << again.out;
    }
}

// From tick 600 the match starts in the world the source had when it sent the state of tick
// 600 (its line 599 shows that world), carries its score and counts, and plays to 1200.
TEST_F(Positions, FromTick600PlaysOnFromTheRecordedWorld) {
    const std::string out = dir + "/from-600";
    const ProgramRun run = run_match_program(
        dir, {"--from", seed_1() + ":600", "--turn-ms", turn_ms, "--out", out, "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"from\":{\"replay_hash\":" + seed_1_hash + ",\"tick\":600}"),
              std::string::npos)
        << run.out;
    const std::vector<std::string> source = lines_of(read_file(seed_1()));
    const std::vector<std::string> onward = lines_of(read_file(out + "/replay.jsonl"));
    // The header, ticks 600 to 1199, each seat's think times, the result.
    ASSERT_EQ(onward.size(), 604u);
    const JsonValue header = json_of(onward[0]);
    const JsonValue before = json_of(tick_line(source, 0, 599));
    const JsonValue* from = header.find("from");
    ASSERT_NE(from, nullptr) << onward[0].substr(0, 400);
    EXPECT_EQ(text_of(from->find("replay_hash")), seed_1_hash);
    EXPECT_EQ(text_of(from->find("tick")), "600");
    EXPECT_EQ(text_of(header.find("seed")), "1");
    EXPECT_EQ(text_of(header.find("ticks")), "1200");
    EXPECT_EQ(text_of(header.find("extra_points")), text_of(before.find("extra_points")));
    EXPECT_EQ(text_of(from->find("score")), text_of(before.find("score")));
    EXPECT_EQ(text_of(from->find("token_timer")) == "0", text_of(before.find("token")) == "true");
    for (int seat = 0; seat < seat_count; ++seat) {
        const JsonValue& was = before.find("teams")->items[seat];
        for (int hero = 0; hero < hero_count; ++hero) {
            SCOPED_TRACE("seat " + std::to_string(seat) + " hero " + std::to_string(hero));
            const JsonValue& h = was.find("heroes")->items[hero];
            const JsonValue& now = from->find("heroes")->items[seat].items[hero];
            EXPECT_EQ(text_of(&header.find("start")->items[seat].items[hero]),
                      text_of(h.find("pos")));
            EXPECT_EQ(text_of(now.find("heading")), text_of(h.find("heading")));
            EXPECT_EQ(text_of(now.find("homebound")), text_of(h.find("homebound")));
            EXPECT_EQ(text_of(now.find("recovering")) == "0", text_of(h.find("status")) == "1");
            EXPECT_EQ(text_of(now.find("charge")) == "150", text_of(h.find("ready")) == "1");
            EXPECT_EQ(text_of(&now.find("trail")->items[0]), text_of(h.find("linked")));
            // The command in force is the one the source played its tick 599 with.
            const JsonValue& command = from->find("commands")->items[seat];
            EXPECT_EQ(text_of(&command.find("orders")->items[hero]), text_of(h.find("order")));
            EXPECT_EQ(text_of(&command.find("targets")->items[hero]), text_of(h.find("target")));
        }
    }
    // The first line plays on from there: tick 600, its score from the source's, and the
    // agents answer it afresh.
    const JsonValue first = json_of(onward[1]);
    EXPECT_EQ(text_of(first.find("tick")), "600");
    EXPECT_EQ(text_of(json_of(onward[600]).find("tick")), "1199");
    // The counts carry on from the source's at 600.
    const JsonValue result = json_of(onward.back());
    EXPECT_EQ(text_of(result.find("ticks_played")), "1200");
    for (int seat = 0; seat < seat_count; ++seat) {
        const JsonValue* then = from->find("counts")->items[seat].find("detours");
        const JsonValue* now = result.find("teams")->items[seat].find("counts")->find("detours");
        EXPECT_GT(std::stoll(now->text), std::stoll(then->text)) << seat;
        EXPECT_GT(std::stoll(then->text), 0) << seat;
    }

    // --ticks from a position counts from there; and the new replay is a source in turn.
    const ProgramRun shorter =
        run_match_program(dir, {"--from", out + "/replay.jsonl:610", "--ticks", "25", "--turn-ms",
                                turn_ms, "--out", dir + "/from-610", "--json"});
    ASSERT_EQ(shorter.code, 0) << shorter.err;
    EXPECT_EQ(field(shorter.out, "ticks_played"), "635");
    EXPECT_NE(shorter.out.find("\"from\":{\"replay_hash\":" + field(run.out, "replay_hash") +
                               ",\"tick\":610}"),
              std::string::npos)
        << shorter.out;
}

// A position that cannot be rebuilt is a bad argument: exit code 2 and the file and the tick.
TEST_F(Positions, RefusesPositionsThatCannotBeRebuilt) {
    std::vector<std::string> lines = lines_of(read_file(seed_1()));
    const std::string altered = dir + "/altered-300.jsonl";
    std::string text;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string line = lines[k];
        if (k == 301) line = changed(line, "\"pos\":[-", "\"pos\":[-1");  // a hero of tick 300
        text += line + "\n";
    }
    write_text(altered, text);
    const std::string states = dir + "/states.jsonl";  // a state record, by its size
    write_text(states, std::string(2808, '\0'));
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--from", altered + ":600"},
         "altered-300.jsonl: tick 300 (line 302): the line is not what the world played again"},
        {{"--from", altered + ":100"}, "altered-300.jsonl: tick 300 (line 302)"},
        {{"--from", seed_1() + ":1200"},
         "replay.jsonl: tick 1200 is not in the replay: its ticks run from 0 to 1199"},
        {{"--from", states + ":3"}, "states.jsonl: line 1 is not a replay header"},
        {{"--from", dir + "/none.jsonl:3"}, "none.jsonl"},
        {{"--from", dir + ":3"}, "is a folder"},
        {{"--from", seed_1()}, "bad value for --from"},
        {{"--from", seed_1() + ":x"}, "bad value for --from"},
        {{"--from", seed_1() + ":5", "--seed", "3"}, "--seed: a game from a recorded position"},
        {{"--from", seed_1() + ":5", "--games", "2"}, "--games: --from plays one game"},
        {{"--from", seed_1() + ":5", "--positions", dir + "/book.txt"}, "give one"},
        {{"--tournament", "gauntlet", "--agent", std::string("a=") + TAMO_HOMING_AGENT, "--agent",
          std::string("b=") + TAMO_CHASE_AGENT, "--from", seed_1() + ":5"},
         "a tournament plays a book of positions"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", dir + "/refused"});
        const ProgramRun run = run_match_program(dir, args);
        EXPECT_EQ(run.code, 2) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << "\n" << run.err;
        EXPECT_FALSE(fs::exists(dir + "/refused/replay.jsonl")) << c.message;
    }
}

// Five positions, each played twice with the seats swapped: ten games in five pairs, which
// tally as they were played; two shards of the book tally as the one run; a second run of
// the same book finds every game played.
TEST_F(Positions, ABookPlaysInPairsAndShardsTallyAsOneRun) {
    const std::string book = dir + "/library/book.txt";
    write_text(book,
               "# five positions of the library\n"
               "game-1/replay.jsonl:0\n"
               "game-1/replay.jsonl:50\n"
               "\n"
               "game-1/replay.jsonl:150\n"
               "  game-2/replay.jsonl:20  \n"
               "# the last tick of game 2\n"
               "game-2/replay.jsonl:199\n");
    const std::vector<std::string> common = {"--ticks", "30", "--turn-ms", turn_ms, "--jobs", "2"};
    const auto play = [&](const std::string& positions, const std::string& out) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--positions", positions, "--out", out, "--json"});
        return run_match_program(dir, args);
    };
    const ProgramRun whole = play(book, dir + "/book-whole");
    ASSERT_EQ(whole.code, 0) << whole.err;
    // The statistics, without the games' summaries that a run's JSON lists first and the
    // checks of the shards that a tally of several files adds last.
    const auto table = [](const std::string& json) {
        const size_t at = json.find("\"table\"");
        std::string statistics = at == std::string::npos ? json : json.substr(at);
        const size_t shards = statistics.find(",\"shards\":");
        if (shards != std::string::npos) statistics = statistics.substr(0, shards) + "}\n";
        return statistics;
    };
    const auto pairs = [](const std::string& json) {
        int64_t count = 0;
        const JsonValue value = json_of(json);
        const JsonValue* pentanomial = value.find("pentanomial");
        for (size_t k = 0; pentanomial != nullptr && k < pentanomial->items.size(); ++k)
            count += std::stoll(pentanomial->items[k].text);
        return count;
    };
    EXPECT_EQ(pairs(whole.out), 5);
    EXPECT_NE(whole.out.find("\"unpaired\":0"), std::string::npos) << whole.out;

    // Each position twice, agent0 once in each seat, ending 30 ticks after its tick.
    const std::vector<std::string> results = lines_of(read_file(dir + "/book-whole/results.jsonl"));
    ASSERT_EQ(results.size(), 10u);
    std::multiset<std::string> seen;
    for (const std::string& line : results) {
        const JsonValue game = json_of(line);
        const int64_t tick = std::stoll(game.find("from_tick")->text);
        EXPECT_EQ(std::stoll(game.find("ticks")->text), tick + 30) << line;
        seen.insert(game.find("from_replay")->text + ":" + std::to_string(tick) + " seat " +
                    game.find("agent0_seat")->text);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 10u);

    const std::string tallied_whole = dir + "/book-whole/results.jsonl";
    const ProgramRun tally = run_match_program(dir, {"--tally", tallied_whole, "--json"});
    EXPECT_EQ(tally.code, 0) << tally.err;
    EXPECT_EQ(table(tally.out), table(whole.out));

    const ProgramRun first = play(book + ":1-2", dir + "/book-shard-1");
    const ProgramRun rest = play(book + ":3-5", dir + "/book-shard-2");
    ASSERT_EQ(first.code, 0) << first.err;
    ASSERT_EQ(rest.code, 0) << rest.err;
    EXPECT_EQ(pairs(first.out), 2);
    const ProgramRun shards =
        run_match_program(dir, {"--tally", dir + "/book-shard-2/results.jsonl",
                                dir + "/book-shard-1/results.jsonl", "--json"});
    EXPECT_EQ(shards.code, 0) << shards.err;
    EXPECT_EQ(table(shards.out), table(whole.out));

    std::vector<std::string> again = common;
    again.insert(again.end(), {"--positions", book, "--out", dir + "/book-whole"});
    const ProgramRun resumed = run_match_program(dir, again);
    EXPECT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_NE(resumed.out.find("10 of 10 games already in"), std::string::npos) << resumed.out;

    // A tournament takes a book too: every pairing plays each chosen position twice.
    std::vector<std::string> tournament = common;
    tournament.insert(
        tournament.end(),
        {"--tournament", "round-robin", "--agent", std::string("homing=") + TAMO_HOMING_AGENT,
         "--agent", std::string("chase=") + TAMO_CHASE_AGENT, "--agent",
         std::string("other=") + TAMO_HOMING_AGENT, "--positions", book + ":2-3", "--out",
         dir + "/book-tournament", "--json"});
    const ProgramRun event = run_match_program(dir, tournament);
    ASSERT_EQ(event.code, 0) << event.err;
    for (const char* cell : {"{\"agent\":\"homing\",\"opponent\":\"chase\",\"games\":4,\"pairs\":2",
                             "{\"agent\":\"other\",\"opponent\":\"chase\",\"games\":4,\"pairs\":2"})
        EXPECT_NE(event.out.find(cell), std::string::npos) << cell << "\n" << event.out;
    const std::vector<std::string> event_results =
        lines_of(read_file(dir + "/book-tournament/results.jsonl"));
    ASSERT_EQ(event_results.size(), 12u);
    for (const std::string& line : event_results)
        EXPECT_NE(line.find("\"from_tick\":"), std::string::npos) << line;
}

// A book is a stranger's text: it names nothing outside its folder, no position twice, and
// every replay it names is rebuilt before a game is played.
TEST_F(Positions, RefusesBooksItCannotPlay) {
    const std::string library = dir + "/library";
    std::string text = read_file(library + "/game-2/replay.jsonl");
    fs::create_directories(library + "/altered");
    write_text(library + "/altered/replay.jsonl",
               changed(text, "\"tick\":40,\"score\":[0,0],\"token\":",
                       "\"tick\":40,\"score\":[0,1],\"token\":"));
    const struct {
        const char* book;
        const char* message;
    } cases[] = {
        {"game-1/replay.jsonl:5\n../seed-1/replay.jsonl:5\n",
         "bad-book.txt: line 2: \"../seed-1/replay.jsonl\" is not a path inside the book's folder"},
        {"game-1/replay.jsonl:5\n# again\ngame-1/replay.jsonl:5\n",
         "bad-book.txt:3: the position of line 1 again"},
        {"game-1/replay.jsonl:5\ngame-9/replay.jsonl:5\n", "bad-book.txt:2: "},
        {"game-1/replay.jsonl:5\naltered/replay.jsonl:60\n", "bad-book.txt:2: "},
        {"game-1/replay.jsonl:500\n", "tick 500 is not in the replay: its ticks run from 0 to 199"},
        {"# nothing\n", "bad-book.txt: the book holds no position"},
    };
    for (const auto& c : cases) {
        write_text(library + "/bad-book.txt", c.book);
        const ProgramRun run = run_match_program(
            dir, {"--positions", library + "/bad-book.txt", "--out", dir + "/refused-book"});
        EXPECT_EQ(run.code, 2) << c.book << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.book << run.err;
        EXPECT_FALSE(fs::exists(dir + "/refused-book/results.jsonl")) << c.book;
    }
    write_text(library + "/bad-book.txt", "altered/replay.jsonl:60\n");
    const ProgramRun run = run_match_program(dir, {"--positions", library + "/bad-book.txt:1-2"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("positions 1-2 asked for, but the book holds 1"), std::string::npos)
        << run.err;
    const ProgramRun altered = run_match_program(dir, {"--positions", library + "/bad-book.txt"});
    EXPECT_EQ(altered.code, 2);
    EXPECT_NE(altered.err.find("altered/replay.jsonl: tick 40 (line 42)"), std::string::npos)
        << altered.err;
    fs::remove_all(library + "/altered");
    fs::remove(library + "/bad-book.txt");
}

// --save-positions: a book of every replay in a folder, in the order of their names' numbers,
// a replay that does not check left out and said, one seen twice taken once.
TEST_F(Positions, SavePositionsWritesABookOfAFolder) {
    const std::string folder = dir + "/saved";
    for (const char* game : {"game-1", "game-2", "game-3", "game-10", "game-11"})
        fs::create_directories(folder + "/" + game);
    fs::copy_file(seed_1(), folder + "/game-1/replay.jsonl");
    fs::copy_file(dir + "/library/game-2/replay.jsonl", folder + "/game-2/replay.jsonl");
    fs::copy_file(dir + "/library/game-1/replay.jsonl", folder + "/game-10/replay.jsonl");
    fs::copy_file(dir + "/library/game-1/replay.jsonl", folder + "/game-11/replay.jsonl");
    write_text(
        folder + "/game-3/replay.jsonl",
        changed(read_file(dir + "/library/game-1/replay.jsonl"), "\"tick\":120,", "\"tick\":121,"));
    write_text(folder + "/game-2/notes.jsonl", "not a replay\n");
    const ProgramRun run = run_match_program(dir, {"--save-positions", folder, "--every", "80"});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("left out: " + folder +
                           "/game-3/replay.jsonl: line 122: tick 121 where tick 120 belongs"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("game-11/replay.jsonl: the same replay as game-10/replay.jsonl"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("positions.txt: 18 positions from 3 replays, every 80 ticks"),
              std::string::npos)
        << run.out;
    std::vector<std::string> entries;
    for (const std::string& line : lines_of(read_file(folder + "/positions.txt")))
        if (!line.empty() && line[0] != '#') entries.push_back(line);
    // Seed 1 to tick 1199 (14), game-2 and game-10 to 199 (2 each), in the names' order.
    ASSERT_EQ(entries.size(), 18u);
    EXPECT_EQ(entries[0], "game-1/replay.jsonl:80");
    EXPECT_EQ(entries[13], "game-1/replay.jsonl:1120");
    EXPECT_EQ(entries[14], "game-2/replay.jsonl:80");
    EXPECT_EQ(entries[17], "game-10/replay.jsonl:160");
    // The book plays as it was written.
    const ProgramRun played =
        run_match_program(dir, {"--positions", folder + "/positions.txt:14-15", "--ticks", "10",
                                "--turn-ms", turn_ms, "--out", dir + "/saved-played", "--quiet"});
    EXPECT_EQ(played.code, 0) << played.err;
    EXPECT_NE(played.out.find("4 games"), std::string::npos) << played.out;
}
