// A seat's recorded streams explained after the match: the lines the page draws, the commands
// the agent really sent checked against its edition, how far a stream is read, and the room
// the lines may take.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "explain/replay_explanation.h"
#include "json/json_reader.h"
#include "tests/explain/recorded_match.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t unlimited = int64_t{1} << 50;

class SeatStreamsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder = fs::path(::testing::TempDir()) /
                 ("tamo_explain_" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        for (std::FILE* f : opened) std::fclose(f);
        fs::remove_all(folder);
    }

    std::string path(const char* name) const { return (folder / name).string(); }

    template <typename Record>
    void write(const char* name, const std::vector<Record>& records) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(records.data()),
                  static_cast<std::streamsize>(records.size() * sizeof(Record)));
    }

    std::FILE* open(const char* name) {
        std::FILE* f = std::fopen(path(name).c_str(), "rb");
        if (f) opened.push_back(f);
        return f;
    }

    // The seat's streams by name (commands optional), read to the end.
    SeatStreams streams(const char* states, const char* commands) {
        return SeatStreams{open(states), commands ? open(commands) : nullptr, states,
                           std::numeric_limits<int64_t>::max(), false};
    }

    fs::path folder;
    std::vector<std::FILE*> opened;
};

const SeatRoom no_limit{unlimited, 1, 32};

// Ticks 0 to 5 with tick 2 sent twice, the chase edition's answers to them, and the lines.
struct Played {
    std::vector<WorldState> states;
    std::vector<CommandRecord> commands;
};

Played play_chase() {
    Played played;
    WorldState state = open_field_state();
    TurnMemory memory = fresh_turn_memory();
    for (const int32_t tick : {0, 1, 2, 2, 3, 4, 5}) {
        state.tick = tick;
        state.heroes[0].pos.x += 7.0;
        played.states.push_back(state);
        CommandRecord command{};
        if (take_turn(state, memory, edition_decide(Edition::chase), command))
            played.commands.push_back(command);
    }
    return played;
}

std::vector<JsonValue> lines_of(const std::string& jsonl) {
    std::vector<JsonValue> lines;
    size_t at = 0;
    while (at < jsonl.size()) {
        const size_t end = jsonl.find('\n', at);
        lines.emplace_back();
        std::string problem;
        EXPECT_TRUE(read_json(jsonl.substr(at, end - at), lines.back(), problem)) << problem;
        at = end + 1;
    }
    return lines;
}

int64_t number(const JsonValue* value) {
    return value ? std::stoll(value->text) : -1;
}

TEST_F(SeatStreamsTest, ADoctoredCommandIsFoundAtItsTick) {
    Played played = play_chase();
    ASSERT_EQ(played.commands.size(), 6u);
    played.commands[2].targets[1].x += 1.0;  // tick 2
    played.commands[4].extras[0][0] = 9;     // tick 4
    write("seat.states", played.states);
    write("seat.commands", played.commands);

    std::string jsonl;
    SeatCheck check;
    SeatReading reading;
    ASSERT_TRUE(explain_seat(1, Edition::chase, streams("seat.states", "seat.commands"), no_limit,
                             jsonl, check, reading));
    EXPECT_TRUE(check.checked);
    EXPECT_EQ(check.answered, 6);
    EXPECT_EQ(check.differing_ticks, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(reading.records_read, 7);
    EXPECT_FALSE(reading.dropped) << reading.problem;

    const std::vector<JsonValue> lines = lines_of(jsonl);
    ASSERT_EQ(lines.size(), 7u);  // the seat, then one turn per answered state
    EXPECT_EQ(lines[0].find("type")->text, "seat");
    EXPECT_EQ(lines[0].find("edition")->text, "chase");
    EXPECT_EQ(lines[0].find("thinned"), nullptr);
    ASSERT_EQ(lines[0].find("differing_ticks")->items.size(), 2u);
    EXPECT_EQ(lines[0].find("differing_ticks")->items[1].text, "4");
    for (size_t k = 1; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].find("type")->text, "turn");
        EXPECT_EQ(lines[k].find("seat")->text, "1");
        EXPECT_EQ(lines[k].find("heroes")->items.size(), 3u);
    }
    EXPECT_EQ(lines[4].find("tick")->text, "3");  // tick 2's repeat was not answered
}

TEST_F(SeatStreamsTest, CommandsTheMatchNeverReceivedAreNoDifference) {
    Played played = play_chase();
    played.commands.resize(4);
    write("seat.states", played.states);
    write("seat.commands", played.commands);
    std::string jsonl;
    SeatCheck check;
    SeatReading reading;
    ASSERT_TRUE(explain_seat(0, Edition::chase, streams("seat.states", "seat.commands"), no_limit,
                             jsonl, check, reading));
    EXPECT_TRUE(check.differing_ticks.empty());

    // One more command than states answered: the agent answered what its edition would not.
    played = play_chase();
    played.commands.push_back(played.commands.back());
    write("seat.commands", played.commands);
    jsonl.clear();
    ASSERT_TRUE(explain_seat(0, Edition::chase, streams("seat.states", "seat.commands"), no_limit,
                             jsonl, check, reading));
    EXPECT_EQ(check.differing_ticks, (std::vector<int32_t>{5}));
}

TEST_F(SeatStreamsTest, WithoutACommandStreamNothingIsChecked) {
    write("seat.states", play_chase().states);
    std::string jsonl;
    SeatCheck check;
    SeatReading reading;
    ASSERT_TRUE(explain_seat(0, Edition::homing, streams("seat.states", nullptr), no_limit, jsonl,
                             check, reading));
    EXPECT_FALSE(check.checked);
    EXPECT_EQ(check.answered, 6);
}

// The seven records of play_chase (six answered), cut or extended, read as far as told.
TEST_F(SeatStreamsTest, AStreamIsReadAsFarAsWasSentAndTheTurnsBeforeDamageKept) {
    struct Case {
        const char* name;
        int records;         // whole records written
        size_t extra_bytes;  // then a partial record of this many bytes
        int64_t to_read;     // records to read; max: as many as there are
        bool counted_by_replay;
        int64_t read;  // records read
        int64_t answered;
        bool held_more;
        const char* problem;  // in the report when turns were dropped; "" for none
    };
    constexpr int64_t all = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {"whole stream", 7, 0, all, false, 7, 6, false, ""},
        {"exactly what was sent", 7, 0, 7, true, 7, 6, false, ""},
        {"a partial record at the end", 7, 100, all, false, 7, 6, false,
         "seat.states: trailing partial record of 100 bytes after 7 whole records (a record is "
         "2808 bytes)"},
        {"a partial record among those sent", 5, 100, 7, true, 5, 4, false,
         "trailing partial record of 100 bytes after 5 whole records"},
        {"more than was sent", 7, 0, 4, true, 4, 3, true, ""},
        {"a partial record past those sent", 7, 100, 7, true, 7, 6, true, ""},
        {"fewer than were sent", 5, 0, 7, true, 5, 4, false,
         "seat.states: the stream ends after 5 of the 7 states the replay says were sent"},
    };
    const Played played = play_chase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = as_bytes(played.states).substr(0, c.records * sizeof(WorldState));
        bytes += std::string(c.extra_bytes, '\x01');
        write_bytes(path("seat.states"), bytes);
        SeatStreams input = streams("seat.states", nullptr);
        input.records_to_read = c.to_read;
        input.counted_by_replay = c.counted_by_replay;
        std::string jsonl;
        SeatCheck check;
        SeatReading reading;
        ASSERT_TRUE(explain_seat(0, Edition::chase, input, no_limit, jsonl, check, reading));
        EXPECT_EQ(reading.records_read, c.read);
        EXPECT_EQ(check.answered, c.answered);
        EXPECT_EQ(lines_of(jsonl).size(), static_cast<size_t>(c.answered + 1));
        EXPECT_EQ(reading.held_more, c.held_more);
        EXPECT_EQ(reading.dropped, *c.problem != '\0');
        EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
    }
}

// Turns whose trees all hit the node limit, explained in less and less room: the lines stay
// within it, trees are thinned (and said to be) only when they must, and when even bare
// turns do not fit the stream is explained as far as they do.
TEST_F(SeatStreamsTest, TheLinesStayWithinTheirRoom) {
    constexpr int turns = 30;
    write_bytes(path("boxed.states"), as_bytes(field_states(turns, true)));
    // What the lines take with nothing thinned.
    std::string whole;
    {
        SeatCheck check;
        SeatReading reading;
        ASSERT_TRUE(explain_seat(0, Edition::homing, streams("boxed.states", nullptr), no_limit,
                                 whole, check, reading));
    }
    const auto full = static_cast<int64_t>(whole.size());
    struct Case {
        int64_t room;
        bool thinned;
        bool dropped;
    };
    const Case cases[] = {
        {unlimited, false, false}, {full * 2, false, false}, {full / 2, true, false},
        {full / 20, true, false},  {5'000, true, true},  // a few bare turns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        std::string jsonl = "x\n";  // lines already there are no part of the room
        SeatCheck check;
        SeatReading reading;
        ASSERT_TRUE(explain_seat(0, Edition::homing, streams("boxed.states", nullptr),
                                 SeatRoom{c.room, turns, 7}, jsonl, check, reading));
        jsonl.erase(0, 2);
        EXPECT_LE(static_cast<int64_t>(jsonl.size()), c.room);
        EXPECT_EQ(reading.dropped, c.dropped) << reading.problem;
        if (c.dropped) {
            EXPECT_NE(reading.problem.find("the page's budget of 7 MB was spent at tick"),
                      std::string::npos)
                << reading.problem;
            EXPECT_GT(check.answered, 0);
            EXPECT_LT(check.answered, turns);
        } else {
            EXPECT_EQ(check.answered, turns);
        }
        const std::vector<JsonValue> lines = lines_of(jsonl);
        ASSERT_EQ(lines.size(), static_cast<size_t>(check.answered + 1));
        const JsonValue* thinned = lines[0].find("thinned");
        ASSERT_EQ(thinned != nullptr, c.thinned);
        EXPECT_EQ(reading.tree_cap < page_tree_cap, c.thinned);
        if (thinned) {
            EXPECT_EQ(number(thinned->find("tree_cap")), reading.tree_cap);
            EXPECT_EQ(number(thinned->find("budget_mb")), 7);
        }
        // Every search hit the limit, so a tree drawn holds exactly its turn's cap: the
        // fewest drawn is the cap the seat line names (none drawn at all for 0).
        int64_t fewest = page_tree_cap;
        int64_t most = 0;
        for (size_t k = 1; k < lines.size(); ++k) {
            for (const JsonValue& hero : lines[k].find("heroes")->items) {
                const JsonValue* search = hero.find("search");
                ASSERT_EQ(search->find("end")->text, "limit");
                const JsonValue* tree = search->find("tree");
                fewest = std::min(fewest, tree ? number(tree->find("drawn")) : 0);
                most = std::max(most, tree ? number(tree->find("drawn")) : 0);
            }
        }
        EXPECT_EQ(fewest, reading.tree_cap);
        // Turns that live on room borrowed from those to come carry no trees at all.
        if (c.dropped) {
            EXPECT_EQ(most, 0);
        }
    }

    // Not even the seat line fits: nothing is written.
    std::string jsonl;
    SeatCheck check;
    SeatReading reading;
    EXPECT_FALSE(explain_seat(0, Edition::homing, streams("boxed.states", nullptr),
                              SeatRoom{50, turns, 7}, jsonl, check, reading));
    EXPECT_TRUE(jsonl.empty());
    EXPECT_TRUE(reading.dropped);
}

// An ordinary stream whose lines fit its room with plenty to spare: its few large turns, the
// first ones, keep their whole trees although each takes more than an even share.
TEST_F(SeatStreamsTest, AFewLargeTurnsEarlyAreNotThinnedWhenTheStreamFits) {
    std::vector<WorldState> states = field_states(2, true);
    for (WorldState state : field_states(100, false)) {
        state.tick += 2;
        states.push_back(state);
    }
    write_bytes(path("mixed.states"), as_bytes(states));
    std::string whole;
    SeatCheck check;
    SeatReading reading;
    ASSERT_TRUE(explain_seat(0, Edition::homing, streams("mixed.states", nullptr), no_limit, whole,
                             check, reading));
    const auto full = static_cast<int64_t>(whole.size());
    const SeatRoom room{full * 8, static_cast<int64_t>(states.size()), 32};
    // Each large turn takes more than an even share of that room.
    ASSERT_GT(static_cast<int64_t>(whole.find('\n', whole.find('\n') + 1) - whole.find('\n')),
              room.bytes / room.records);
    std::string jsonl;
    ASSERT_TRUE(explain_seat(0, Edition::homing, streams("mixed.states", nullptr), room, jsonl,
                             check, reading));
    EXPECT_EQ(reading.tree_cap, page_tree_cap);
    EXPECT_EQ(jsonl, whole);
}

TEST_F(SeatStreamsTest, AReplayHeaderNamesTheStreamsBesideIt) {
    Played played = play_chase();
    played.commands[0].orders[0] = 7;
    write("m-1.states", played.states);
    write("m-1.commands", played.commands);
    const std::string header =
        "{\"type\":\"header\",\"teams\":["
        "{\"seat\":0,\"edition\":\"homing\",\"states\":\"../m-1.states\",\"commands\":null},"
        "{\"seat\":1,\"edition\":\"chase\",\"states\":\"m-1.states\","
        "\"commands\":\"m-1.commands\"}]}\n";
    std::ofstream(path("replay.jsonl"), std::ios::binary) << header << "{\"type\":\"tick\"}\n";

    const ExplanationRoom room{unlimited, 32};
    std::string jsonl, error;
    ReplaySeatReport seats[replay_seat_count];
    const std::optional<Edition> from_header[replay_seat_count] = {};
    ASSERT_TRUE(explain_replay(path("replay.jsonl"), from_header, room, jsonl, seats, error))
        << error;
    // A name that leads out of the replay's folder is not followed.
    EXPECT_FALSE(seats[0].explained);
    EXPECT_NE(seats[0].note.find("outside"), std::string::npos) << seats[0].note;
    ASSERT_TRUE(seats[1].explained) << seats[1].note;
    EXPECT_EQ(seats[1].edition, Edition::chase);
    EXPECT_EQ(seats[1].check.differing_ticks, (std::vector<int32_t>{0}));
    // A replay without counts of states sent: each stream is read to its end.
    EXPECT_EQ(seats[1].states_sent, -1);
    EXPECT_EQ(seats[1].reading.records_read, 7);

    // Editions named by the caller win over the header's; seats not named are left out.
    const std::optional<Edition> named[replay_seat_count] = {std::nullopt, Edition::homing};
    jsonl.clear();
    ASSERT_TRUE(explain_replay(path("replay.jsonl"), named, room, jsonl, seats, error));
    EXPECT_FALSE(seats[0].explained);
    EXPECT_TRUE(seats[0].note.empty());
    EXPECT_EQ(seats[1].edition, Edition::homing);
    EXPECT_EQ(seats[1].check.differing_ticks.size(), 6u);  // every command is chase's

    std::ofstream(path("replay.jsonl"), std::ios::binary) << "not json\n";
    EXPECT_FALSE(explain_replay(path("replay.jsonl"), from_header, room, jsonl, seats, error));
    EXPECT_NE(error.find("not a replay header"), std::string::npos) << error;
}

// The result line's count of states sent bounds each seat's reading; damaged or missing, the
// stream is read to its end.
TEST_F(SeatStreamsTest, TheReplaysCountOfStatesSentBoundsTheReading) {
    const std::string stream = as_bytes(field_states(6, false));
    write_bytes(path("s0.states"), stream);
    write_bytes(path("s1.states"), stream);
    struct Case {
        const char* name;
        std::string replay;
        int64_t sent0;
        int64_t read0;
        bool held_more0;
    };
    const std::string counted = replay_text({4, 6});
    const auto with_value = [&](const char* value) {
        std::string text = counted;
        text.replace(text.find("\"states_sent\":4"), 15, std::string("\"states_sent\":") + value);
        return text;
    };
    const Case cases[] = {
        {"counted", counted, 4, 4, true},
        {"not counted (an older replay)", replay_text({-1, -1}), -1, 6, false},
        {"a count that is no whole number", with_value("4.5"), -1, 6, false},
        {"a negative count", with_value("-4"), -1, 6, false},
        {"no result line", counted.substr(0, counted.rfind("{\"type\":\"result\"")), -1, 6, false},
        {"a result line without its line end", counted.substr(0, counted.size() - 1), 4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path("replay.jsonl"), c.replay);
        std::string jsonl, error;
        ReplaySeatReport seats[replay_seat_count];
        const std::optional<Edition> from_header[replay_seat_count] = {};
        ASSERT_TRUE(explain_replay(path("replay.jsonl"), from_header,
                                   ExplanationRoom{unlimited, 32}, jsonl, seats, error))
            << error;
        ASSERT_TRUE(seats[0].explained) << seats[0].note;
        EXPECT_EQ(seats[0].states_sent, c.sent0);
        EXPECT_EQ(seats[0].reading.records_read, c.read0);
        EXPECT_EQ(seats[0].reading.held_more, c.held_more0);
        EXPECT_FALSE(seats[0].reading.dropped) << seats[0].reading.problem;
        // A missing command stream leaves the commands unchecked, and says so.
        EXPECT_FALSE(seats[0].check.checked);
        EXPECT_NE(seats[0].commands_note.find("s0.commands"), std::string::npos)
            << seats[0].commands_note;
    }
}

// Two seats with boxed-in heroes share the room by the records each reads.
TEST_F(SeatStreamsTest, TheSeatsShareTheRoom) {
    write_bytes(path("s0.states"), as_bytes(field_states(10, true)));
    write_bytes(path("s1.states"), as_bytes(field_states(30, true)));
    write_bytes(path("replay.jsonl"), replay_text({10, 30}));
    constexpr int64_t room = 150'000;
    std::string jsonl, error;
    ReplaySeatReport seats[replay_seat_count];
    const std::optional<Edition> both[replay_seat_count] = {Edition::homing, Edition::homing};
    ASSERT_TRUE(
        explain_replay(path("replay.jsonl"), both, ExplanationRoom{room, 3}, jsonl, seats, error))
        << error;
    EXPECT_LE(static_cast<int64_t>(jsonl.size()), room);
    for (const ReplaySeatReport& seat : seats) {
        ASSERT_TRUE(seat.explained) << seat.note;
        EXPECT_FALSE(seat.reading.dropped) << seat.reading.problem;
        EXPECT_LT(seat.reading.tree_cap, page_tree_cap);
    }
    // Each turn earned the same: the seats' trees were cut to about the same size.
    EXPECT_NEAR(seats[0].reading.tree_cap, seats[1].reading.tree_cap,
                seats[1].reading.tree_cap / 2 + 2);
}

#ifndef _WIN32
// Streams that another person may have planted beside the replay: none is followed or waited
// on, and the seat's note names the file and what it is.
TEST_F(SeatStreamsTest, AStreamThatIsNoRegularFileInTheFolderIsRefused) {
    const fs::path secret = folder.parent_path() / (folder.filename().string() + ".secret");
    write_bytes(secret.string(), as_bytes(field_states(3, false)));
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        const char* name;
        void (*plant)(const fs::path& stream, const fs::path& secret);
        const char* reason;
    };
    const Case cases[] = {
        {"a link out of the folder",
         [](const fs::path& stream, const fs::path& target) { fs::create_symlink(target, stream); },
         "is a symbolic link"},
        {"a link to a device that never ends",
         [](const fs::path& stream, const fs::path&) { fs::create_symlink("/dev/zero", stream); },
         "is a symbolic link"},
        {"a FIFO nobody writes to",
         [](const fs::path& stream, const fs::path&) {
             ASSERT_EQ(mkfifo(stream.c_str(), 0600), 0);
         },
         "is a FIFO"},
        {"a folder", [](const fs::path& stream, const fs::path&) { fs::create_directory(stream); },
         "is a folder"},
    };
    write_bytes(path("replay.jsonl"), replay_text({3, 3}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path("s0.states"));
        c.plant(folder / "s0.states", secret);
        std::string jsonl, error;
        ReplaySeatReport seats[replay_seat_count];
        const std::optional<Edition> seat0[replay_seat_count] = {Edition::homing, std::nullopt};
        ASSERT_TRUE(explain_replay(path("replay.jsonl"), seat0, ExplanationRoom{unlimited, 32},
                                   jsonl, seats, error))
            << error;
        EXPECT_FALSE(seats[0].explained);
        EXPECT_NE(seats[0].note.find(path("s0.states") + ": " + c.reason), std::string::npos)
            << seats[0].note;
        EXPECT_TRUE(jsonl.empty());
    }
    fs::remove(secret);
}
#endif

TEST(StreamNames, OnlyPlainFileNamesAreFollowed) {
    for (const char* good : {"m-0.states", "a b.commands", "..x"})
        EXPECT_TRUE(is_plain_file_name(good)) << good;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "/etc/passwd", "a\nb"})
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

}  // namespace
