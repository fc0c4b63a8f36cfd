// Think times in the results: a seat's histogram written sparsely in its line and read back
// strictly, older lines without them, and the tally of shards giving the figures of one run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/event/event_results.h"
#include "host/event/event_tables.h"
#include "host/event/pairing_tables.h"
#include "host/results/results_line.h"
#include "host/results/tally.h"

namespace {

// A game of "new" against `other`, with "new" in seat `seat` and think times drawn from
// `random`: about one turn in fifty slow.
GameResult timed_game(uint64_t seed, int seat, std::mt19937_64& random, const char* other = "old") {
    GameResult g{};
    g.seed = seed;
    g.ticks = g.ticks_played = 300;
    g.turn_ms = 50;
    g.agent0_seat = seat;
    g.labels[seat] = "new";
    g.labels[1 - seat] = other;
    g.agents[0] = g.agents[1] = "bin/agent";
    g.score[seat] = static_cast<int32_t>(seed % 3);
    g.fault_tick[0] = g.fault_tick[1] = -1;
    g.replay_hash = "0123456789abcdef";
    g.timed = true;
    for (int s = 0; s < seat_count; ++s) {
        for (int turn = 0; turn < 300; ++turn) {
            const bool slow = random() % 50 == 0;
            const int64_t us = slow ? 20000 + random() % 30000 : 20 + random() % 400;
            add_turn_time(g.think[s], us, 40000);
        }
    }
    return g;
}

std::string lines_of(const std::vector<GameResult>& games) {
    std::string text;
    for (const GameResult& g : games) text += result_line(g) + "\n";
    return text;
}

bool same_times(const TurnTimes& a, const TurnTimes& b) {
    return std::equal(std::begin(a.counts), std::end(a.counts), std::begin(b.counts)) &&
           a.turns == b.turns && a.largest_us == b.largest_us && a.over_limit == b.over_limit;
}

// The line of `g` with its think field put back as `think` (the field is written last).
std::string with_think(const GameResult& g, const std::string& think) {
    std::string line = result_line(g);
    line.erase(line.find(",\"think\":"));
    return line + ",\"think\":" + think + "}";
}

}  // namespace

TEST(ThinkResults, LinesCarryEachSeatsHistogramExactly) {
    std::mt19937_64 random(3);
    const GameResult g = timed_game(5, 1, random);
    const std::string line = result_line(g);
    EXPECT_NE(line.find(",\"elapsed_ms\":0,\"think\":[{\"turns\":300,\"max_us\":"),
              std::string::npos)
        << line;
    GameResult read;
    std::string problem;
    ASSERT_TRUE(read_result_line(line, read, problem)) << problem << "\n" << line;
    ASSERT_TRUE(read.timed);
    for (int seat = 0; seat < seat_count; ++seat)
        EXPECT_TRUE(same_times(read.think[seat], g.think[seat])) << seat;
    EXPECT_EQ(result_line(read), line);
    // A line written before the host timed the agents reads as a game without times, and is
    // written back without them.
    const std::string older = line.substr(0, line.find(",\"think\":")) + "}";
    ASSERT_TRUE(read_result_line(older, read, problem)) << problem;
    EXPECT_FALSE(read.timed);
    EXPECT_EQ(result_line(read), older);
}

TEST(ThinkResults, AnythingButTheHistogramAsWrittenIsRefused) {
    std::mt19937_64 random(4);
    GameResult g = timed_game(6, 0, random);
    g.think[0] = TurnTimes{};
    add_turn_time(g.think[0], 20, 40000);   // [19, 22)
    add_turn_time(g.think[0], 100, 40000);  // [90, 107)
    g.think[1] = TurnTimes{};
    const std::string seat1 = "{\"turns\":0,\"max_us\":0,\"over_80\":0,\"buckets\":[]}";
    const std::string good =
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0,\"buckets\":[[19,1],[90,1]]}," + seat1 + "]";
    ASSERT_EQ(result_line(g), with_think(g, good));
    const std::string bad[] = {
        "{}",
        "[]",
        "[" + seat1 + "]",
        "[" + seat1 + "," + seat1 + "," + seat1 + "]",
        "[1," + seat1 + "]",
        // an edge that is not a bucket's, edges out of order or twice, an empty bucket
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0,\"buckets\":[[20,1],[90,1]]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0,\"buckets\":[[90,1],[19,1]]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0,\"buckets\":[[90,1],[90,1]]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0,\"buckets\":[[19,0],[90,2]]}," + seat1 + "]",
        // counts that miss turns, a largest outside the last bucket, more turns over than in all
        "[{\"turns\":3,\"max_us\":100,\"over_80\":0,\"buckets\":[[19,1],[90,1]]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":107,\"over_80\":0,\"buckets\":[[19,1],[90,1]]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":89,\"over_80\":0,\"buckets\":[[19,1],[90,1]]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":100,\"over_80\":3,\"buckets\":[[19,1],[90,1]]}," + seat1 + "]",
        "[{\"turns\":0,\"max_us\":5,\"over_80\":0,\"buckets\":[]}," + seat1 + "]",
        // fields missing or of the wrong kind
        "[{\"turns\":2,\"max_us\":100,\"buckets\":[[19,1],[90,1]]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0}," + seat1 + "]",
        "[{\"turns\":\"2\",\"max_us\":100,\"over_80\":0,\"buckets\":[[19,1],[90,1]]}," + seat1 +
            "]",
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0,\"buckets\":[[19,1,0],[90,1]]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0,\"buckets\":[[19,1],[90,1.5]]}," + seat1 + "]",
        "[{\"turns\":-1,\"max_us\":0,\"over_80\":0,\"buckets\":[]}," + seat1 + "]",
        "[{\"turns\":2,\"max_us\":100,\"over_80\":0,\"buckets\":[[19,1],[90,99999999999999999999]]}"
        "," +
            seat1 + "]",
    };
    for (const std::string& think : bad) {
        GameResult read;
        std::string problem;
        EXPECT_FALSE(read_result_line(with_think(g, think), read, problem)) << think;
        EXPECT_NE(problem.find("think"), std::string::npos) << think << ": " << problem;
    }
    // The field once only, like every other.
    GameResult read;
    std::string problem;
    const std::string twice = with_think(g, good);
    EXPECT_FALSE(read_result_line(twice.substr(0, twice.size() - 1) + ",\"think\":" + good + "}",
                                  read, problem));
}

// Shards tallied give the figures of one run, whatever the split and order of the files; the
// same game twice counts its times once.
TEST(ThinkResults, TheTallyOfShardsHasTheRunsFigures) {
    std::mt19937_64 random(5);
    std::vector<GameResult> games;
    for (uint64_t seed = 1; seed <= 6; ++seed)
        for (int seat = 0; seat < seat_count; ++seat)
            games.push_back(timed_game(seed, seat, random));
    Tally whole;
    tally_text(whole, "whole.jsonl", lines_of(games));
    Tally shards;
    tally_text(shards, "b.jsonl", lines_of({games.begin() + 5, games.end()}));
    tally_text(shards, "a.jsonl", lines_of({games.begin(), games.begin() + 5}));
    tally_text(shards, "again.jsonl", lines_of({games[2]}));  // a duplicate
    const PairingTotals a = pairing_totals(whole, 0);
    const PairingTotals b = pairing_totals(shards, 0);
    EXPECT_EQ(a.timed_games, 12);
    EXPECT_EQ(b.timed_games, 12);
    // By label, whichever seat each sat in.
    TurnTimes new_times{};
    for (const GameResult& g : games) add_turn_times(new_times, g.think[g.agent0_seat]);
    EXPECT_EQ(b.rows[0].agent, "new");
    EXPECT_TRUE(same_times(b.rows[0].think, new_times));
    for (int row = 0; row < 2; ++row) EXPECT_TRUE(same_times(a.rows[row].think, b.rows[row].think));
    const SprtView none;
    EXPECT_EQ(pairing_text(a, none), pairing_text(b, none));
    const std::string json = pairing_json(b, none, {});
    EXPECT_EQ(json, pairing_json(a, none, {}));
    EXPECT_NE(json.find("\"think_time\":[{\"agent\":\"new\",\"games\":12,\"turns\":3600,"),
              std::string::npos)
        << json;
    // The series as played sums the same.
    EXPECT_EQ(pairing_text(pairing_totals(games), none), pairing_text(a, none));
}

// Older lines have no times: the tables say so, or from how many games the figures are.
TEST(ThinkResults, TablesSayWhichGamesWereTimed) {
    std::mt19937_64 random(6);
    std::vector<GameResult> games = {timed_game(1, 0, random), timed_game(1, 1, random),
                                     timed_game(2, 0, random)};
    for (GameResult& g : games) g.timed = false;
    const SprtView none;
    Tally untimed;
    tally_text(untimed, "old.jsonl", lines_of(games));
    const PairingTotals old = pairing_totals(untimed, 0);
    EXPECT_NE(pairing_text(old, none).find("think time: not in these results"), std::string::npos);
    EXPECT_NE(pairing_json(old, none, {}).find("\"think_time\":null,\"table\":"),
              std::string::npos);
    games[1].timed = true;
    Tally mixed;
    tally_text(mixed, "mixed.jsonl", lines_of(games));
    const std::string text = pairing_text(pairing_totals(mixed, 0), none);
    EXPECT_NE(text.find("think time (ms) of 1 of the 3 games"), std::string::npos) << text;
    // The times of the one timed game, under the agents' column of the table.
    EXPECT_NE(text.find("\nnew" + std::string(42, ' ') + "300 "), std::string::npos) << text;
}

// A tournament's tables give each agent's times over every pairing it played.
TEST(ThinkResults, EventTablesSumEachAgentsPairings) {
    std::mt19937_64 random(7);
    std::vector<GameResult> games;
    for (const char* other : {"old", "third"})
        for (int seat = 0; seat < seat_count; ++seat)
            games.push_back(timed_game(1, seat, random, other));
    games.back().timed = false;  // "third" has one timed game, "new" three of four
    Tally tally;
    tally_text(tally, "pool.jsonl", lines_of(games));
    const EventResults event = tally_event(tally, "round-robin");
    ASSERT_EQ(event.labels, (std::vector<std::string>{"new", "old", "third"}));
    TurnTimes new_times{};
    for (const GameResult& g : games)
        if (g.timed) add_turn_times(new_times, g.think[g.agent0_seat]);
    const std::string json = event_json(event);
    std::string expected = "\"label\":\"new\",\"sha256\":null,\"games\":4,\"points\":";
    EXPECT_NE(json.find(expected), std::string::npos) << json;
    const std::string figures = "\"think_time\":{\"games\":3,\"turns\":900,\"median_us\":" +
                                std::to_string(turn_time_median(new_times)) +
                                ",\"p99_us\":" + std::to_string(turn_time_p99(new_times));
    EXPECT_NE(json.find(figures), std::string::npos) << json;
    const std::string text = event_text(event);
    EXPECT_NE(text.find("think time (ms)"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1 new                           900 "), std::string::npos) << text;
    EXPECT_NE(text.find("(3 of its 4 games)"), std::string::npos) << text;
    EXPECT_NE(text.find(" 3 third                         300 "), std::string::npos) << text;
}
