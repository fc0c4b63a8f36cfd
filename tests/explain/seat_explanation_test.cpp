// A seat's recorded streams explained after the match: the lines the page draws, and the
// commands the agent really sent checked against its edition.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "explain/replay_explanation.h"
#include "json/json_reader.h"
#include "tests/fixtures/world_fixture.h"

namespace fs = std::filesystem;

namespace {

class SeatStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder = fs::path(::testing::TempDir()) /
                 ("tamo_explain_" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const char* name) const { return (folder / name).string(); }

    template <typename Record>
    void write(const char* name, const std::vector<Record>& records) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(records.data()),
                  static_cast<std::streamsize>(records.size() * sizeof(Record)));
    }

    fs::path folder;
};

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

TEST_F(SeatStreams, ADoctoredCommandIsFoundAtItsTick) {
    Played played = play_chase();
    ASSERT_EQ(played.commands.size(), 6u);
    played.commands[2].targets[1].x += 1.0;  // tick 2
    played.commands[4].extras[0][0] = 9;     // tick 4
    write("seat.states", played.states);
    write("seat.commands", played.commands);

    std::string jsonl, error;
    SeatCheck check;
    ASSERT_TRUE(explain_seat(1, Edition::chase, path("seat.states"), path("seat.commands"), jsonl,
                             check, error))
        << error;
    EXPECT_TRUE(check.checked);
    EXPECT_EQ(check.answered, 6);
    EXPECT_EQ(check.differing_ticks, (std::vector<int32_t>{2, 4}));

    const std::vector<JsonValue> lines = lines_of(jsonl);
    ASSERT_EQ(lines.size(), 7u);  // the seat, then one turn per answered state
    EXPECT_EQ(lines[0].find("type")->text, "seat");
    EXPECT_EQ(lines[0].find("edition")->text, "chase");
    ASSERT_EQ(lines[0].find("differing_ticks")->items.size(), 2u);
    EXPECT_EQ(lines[0].find("differing_ticks")->items[1].text, "4");
    for (size_t k = 1; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].find("type")->text, "turn");
        EXPECT_EQ(lines[k].find("seat")->text, "1");
        EXPECT_EQ(lines[k].find("heroes")->items.size(), 3u);
    }
    EXPECT_EQ(lines[4].find("tick")->text, "3");  // tick 2's repeat was not answered
}

TEST_F(SeatStreams, CommandsTheMatchNeverReceivedAreNoDifference) {
    Played played = play_chase();
    played.commands.resize(4);
    write("seat.states", played.states);
    write("seat.commands", played.commands);
    std::string jsonl, error;
    SeatCheck check;
    ASSERT_TRUE(explain_seat(0, Edition::chase, path("seat.states"), path("seat.commands"), jsonl,
                             check, error));
    EXPECT_TRUE(check.differing_ticks.empty());

    // One more command than states answered: the agent answered what its edition would not.
    played = play_chase();
    played.commands.push_back(played.commands.back());
    write("seat.commands", played.commands);
    jsonl.clear();
    ASSERT_TRUE(explain_seat(0, Edition::chase, path("seat.states"), path("seat.commands"), jsonl,
                             check, error));
    EXPECT_EQ(check.differing_ticks, (std::vector<int32_t>{5}));
}

TEST_F(SeatStreams, WithoutACommandStreamNothingIsChecked) {
    write("seat.states", play_chase().states);
    std::string jsonl, error;
    SeatCheck check;
    ASSERT_TRUE(explain_seat(0, Edition::homing, path("seat.states"), path("missing.commands"),
                             jsonl, check, error));
    EXPECT_FALSE(check.checked);
    EXPECT_EQ(check.answered, 6);
}

TEST_F(SeatStreams, AStateStreamThatBreaksOffIsRefused) {
    std::vector<char> bytes(sizeof(WorldState) + 10, 0);
    write("seat.states", bytes);
    std::string jsonl, error;
    SeatCheck check;
    EXPECT_FALSE(explain_seat(0, Edition::homing, path("seat.states"), "", jsonl, check, error));
    EXPECT_NE(error.find("partial record"), std::string::npos) << error;
    EXPECT_FALSE(explain_seat(0, Edition::homing, path("none.states"), "", jsonl, check, error));
}

TEST_F(SeatStreams, AReplayHeaderNamesTheStreamsBesideIt) {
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

    std::string jsonl, error;
    ReplaySeatReport seats[replay_seat_count];
    const std::optional<Edition> from_header[replay_seat_count] = {};
    ASSERT_TRUE(explain_replay(path("replay.jsonl"), from_header, jsonl, seats, error)) << error;
    // A name that leads out of the replay's folder is not followed.
    EXPECT_FALSE(seats[0].explained);
    EXPECT_NE(seats[0].note.find("outside"), std::string::npos) << seats[0].note;
    ASSERT_TRUE(seats[1].explained) << seats[1].note;
    EXPECT_EQ(seats[1].edition, Edition::chase);
    EXPECT_EQ(seats[1].check.differing_ticks, (std::vector<int32_t>{0}));

    // Editions named by the caller win over the header's; seats not named are left out.
    const std::optional<Edition> named[replay_seat_count] = {std::nullopt, Edition::homing};
    jsonl.clear();
    ASSERT_TRUE(explain_replay(path("replay.jsonl"), named, jsonl, seats, error));
    EXPECT_FALSE(seats[0].explained);
    EXPECT_TRUE(seats[0].note.empty());
    EXPECT_EQ(seats[1].edition, Edition::homing);
    EXPECT_EQ(seats[1].check.differing_ticks.size(), 6u);  // every command is chase's

    std::ofstream(path("replay.jsonl"), std::ios::binary) << "not json\n";
    EXPECT_FALSE(explain_replay(path("replay.jsonl"), from_header, jsonl, seats, error));
    EXPECT_NE(error.find("not a replay header"), std::string::npos) << error;
}

TEST(StreamNames, OnlyPlainFileNamesAreFollowed) {
    for (const char* good : {"m-0.states", "a b.commands", "..x"})
        EXPECT_TRUE(is_plain_file_name(good)) << good;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "/etc/passwd", "a\nb"})
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

}  // namespace
