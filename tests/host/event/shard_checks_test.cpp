// Shards checked against each other: counts made up to show which file a check flags, pools
// of equal shards simulated to hold the false flags to the significance, and a tally of files
// grouped by where each game was read.
#include "host/event/shard_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "host/event/shard_tables.h"

namespace {

// Shards of one pairing from made-up counts: each file's pairs and its games' troubles.
struct MadeShard {
    Pentanomial pairs;
    int64_t games;
    int64_t troubled;
};

ShardChecks made_checks(const std::vector<MadeShard>& shards) {
    ShardChecks checks{{}, {{"a", "b"}}, {}, {}, 0};
    for (uint32_t s = 0; s < shards.size(); ++s) {
        checks.files.push_back("shard-" + std::to_string(s) + ".jsonl");
        checks.outcomes.push_back(ShardOutcomes{0, s, shards[s].pairs, false, {}, 1.0, false});
        checks.games.push_back(
            ShardGames{s, shards[s].games, shards[s].troubled, false, 1.0, 1.0, false});
    }
    return checks;
}

std::vector<int> flagged_outcomes(const ShardChecks& checks) {
    std::vector<int> flagged;
    for (const ShardOutcomes& o : checks.outcomes) {
        if (o.flagged) flagged.push_back(static_cast<int>(o.source));
    }
    return flagged;
}

std::vector<int> flagged_games(const ShardChecks& checks) {
    std::vector<int> flagged;
    for (const ShardGames& g : checks.games) {
        if (g.flagged) flagged.push_back(static_cast<int>(g.source));
    }
    return flagged;
}

// A uniform number in [0, 1) from the engine's bits, the same on every platform.
double uniform(std::mt19937_64& random) {
    return static_cast<double>(random() >> 11) * 0x1.0p-53;
}

Pentanomial draw_pairs(std::mt19937_64& random, const double (&rates)[5], int64_t pairs) {
    Pentanomial counts{};
    for (int64_t k = 0; k < pairs; ++k) {
        double u = uniform(random);
        int cell = 0;
        while (cell < 4 && u >= rates[cell]) u -= rates[cell++];
        ++counts.pairs[cell];
    }
    return counts;
}

GameResult made_game(uint64_t seed, int agent0_seat, int score0, int score1, int misses = 0,
                     Outcome outcome = Outcome::played) {
    GameResult game{};
    game.seed = seed;
    game.ticks = game.ticks_played = 100;
    game.turn_ms = 50;
    game.agent0_seat = agent0_seat;
    game.labels[agent0_seat] = "new";
    game.labels[1 - agent0_seat] = "old";
    game.score[0] = score0;
    game.score[1] = score1;
    game.misses[1] = misses;
    game.outcome[0] = outcome;
    game.outcome[1] = Outcome::played;
    game.fault_tick[0] = game.fault_tick[1] = -1;
    game.replay_hash = "0123456789abcdef";
    return game;
}

}  // namespace

// Each case's files are of one pairing; only the file whose counts differ is flagged.
TEST(ShardChecks, FlagsTheShardThatDiffers) {
    const struct {
        const char* what;
        std::vector<MadeShard> shards;
        std::vector<int> outcomes_flagged;
        std::vector<int> games_flagged;
    } cases[] = {
        {"equal shards",
         {{{{2, 5, 6, 5, 2}}, 40, 2},
          {{{3, 4, 7, 4, 2}}, 40, 1},
          {{{2, 5, 5, 5, 3}}, 40, 3},
          {{{2, 4, 7, 5, 2}}, 40, 2}},
         {},
         {}},
        {"one shard wins its pairs",
         {{{{2, 5, 6, 5, 2}}, 40, 2},
          {{{3, 4, 7, 4, 2}}, 40, 1},
          {{{0, 0, 1, 3, 16}}, 40, 3},
          {{{2, 5, 5, 5, 3}}, 40, 2},
          {{{2, 4, 7, 5, 2}}, 40, 2}},
         {2},
         {}},
        // Our editions put every pair in one cell: a shard with pairs elsewhere stands out,
        // though the cell it uses is rare in the pool.
        {"one shard leaves the one cell",
         {{{{0, 0, 0, 0, 20}}, 40, 0},
          {{{0, 0, 0, 0, 20}}, 40, 0},
          {{{0, 0, 6, 4, 10}}, 40, 0},
          {{{0, 0, 0, 0, 20}}, 40, 0},
          {{{0, 0, 0, 1, 19}}, 40, 0}},
         {2},
         {}},
        {"one shard misses deadlines",
         {{{{0, 0, 0, 0, 20}}, 40, 0},
          {{{0, 0, 0, 0, 20}}, 40, 1},
          {{{0, 0, 0, 0, 20}}, 40, 0},
          {{{0, 0, 0, 0, 20}}, 40, 12}},
         {},
         {3}},
        // Too small to test: 5 pairs and 10 games, however odd.
        {"a small shard is not tested",
         {{{{2, 5, 6, 5, 2}}, 40, 2},
          {{{3, 4, 7, 4, 2}}, 40, 1},
          {{{5, 0, 0, 0, 0}}, 10, 10},
          {{{2, 5, 5, 5, 3}}, 40, 2}},
         {},
         {}},
        // Two files: each is the other's rest, so both stand out or neither does.
        {"two shards that differ",
         {{{{0, 0, 0, 0, 30}}, 60, 0}, {{{0, 0, 15, 0, 15}}, 60, 0}},
         {0, 1},
         {}},
    };
    for (const auto& c : cases) {
        ShardChecks checks = made_checks(c.shards);
        test_shards(checks);
        EXPECT_EQ(flagged_outcomes(checks), c.outcomes_flagged) << c.what;
        EXPECT_EQ(flagged_games(checks), c.games_flagged) << c.what;
    }
}

// Pools of equal shards, drawn from the same rates: a pool with any file flagged is a false
// alarm, which the Holm-corrected significance holds to 1 % of pools for each check (less, as
// the exact tests are conservative). The bound is the expected count and four binomial
// standard deviations, so that a sound test cannot fail it by chance.
TEST(ShardChecks, EqualShardsAreRarelyFlagged) {
    // Spread over every cell, lopsided, and nearly all in one cell as our editions play.
    const double profiles[3][5] = {
        {0.05, 0.2, 0.5, 0.2, 0.05}, {0.02, 0.03, 0.05, 0.1, 0.8}, {0.0, 0.0, 0.0, 0.01, 0.99}};
    std::mt19937_64 random(20240611);
    const int pools = 1500;
    int outcome_alarms = 0;
    int game_alarms = 0;
    for (int pool = 0; pool < pools; ++pool) {
        std::vector<MadeShard> shards;
        for (int s = 0; s < 5; ++s) {
            const int64_t pairs = 12 + (pool + s) % 9;  // 12 to 20 pairs
            int64_t troubled = 0;
            for (int64_t g = 0; g < 2 * pairs; ++g) troubled += uniform(random) < 0.1 ? 1 : 0;
            shards.push_back(
                MadeShard{draw_pairs(random, profiles[pool % 3], pairs), 2 * pairs, troubled});
        }
        ShardChecks checks = made_checks(shards);
        test_shards(checks);
        outcome_alarms += flagged_outcomes(checks).empty() ? 0 : 1;
        game_alarms += flagged_games(checks).empty() ? 0 : 1;
    }
    const double expected = shard_significance * pools;
    const double bound = expected + 4 * std::sqrt(expected * (1 - shard_significance));
    EXPECT_LE(outcome_alarms, bound);
    EXPECT_LE(game_alarms, bound);
}

// Games read from three files: each file's pairs are its own, a pair split over two files is
// in neither, and a game that missed a deadline or faulted counts once for its file.
TEST(ShardChecks, CountsEachFileFromTheTally) {
    Tally tally;
    begin_tally_source(tally, "one.jsonl");
    tally_game(tally, made_game(1, 0, 2, 1), 0, 1);
    tally_game(tally, made_game(1, 1, 1, 2), 0, 2);  // a pair "new" won twice
    tally_game(tally, made_game(2, 0, 1, 1, 3), 0, 3);
    tally_game(tally, made_game(2, 1, 1, 0), 0, 4);  // a draw and a loss, with misses
    tally_game(tally, made_game(3, 0, 1, 0), 0, 5);  // its other half is in two.jsonl
    begin_tally_source(tally, "two.jsonl");
    tally_game(tally, made_game(3, 1, 1, 0), 1, 1);
    tally_game(tally, made_game(4, 0, 0, 1, 0, Outcome::exited), 1, 2);
    tally_game(tally, made_game(4, 1, 0, 1, 2, Outcome::exited), 1, 3);
    begin_tally_source(tally, "empty.jsonl");
    const ShardChecks checks = shard_counts(tally);
    ASSERT_TRUE(shards_to_check(checks));
    EXPECT_EQ(checks.split_pairs, 1);
    ASSERT_EQ(checks.pairings.size(), 1u);
    EXPECT_EQ(checks.pairings[0][0], "new");
    ASSERT_EQ(checks.outcomes.size(), 2u);
    EXPECT_EQ(checks.outcomes[0].source, 0u);
    EXPECT_EQ(
        std::vector<int64_t>(checks.outcomes[0].pairs.pairs, checks.outcomes[0].pairs.pairs + 5),
        (std::vector<int64_t>{0, 1, 0, 0, 1}));
    EXPECT_EQ(checks.outcomes[1].source, 1u);
    EXPECT_EQ(
        std::vector<int64_t>(checks.outcomes[1].pairs.pairs, checks.outcomes[1].pairs.pairs + 5),
        (std::vector<int64_t>{0, 0, 1, 0, 0}));
    ASSERT_EQ(checks.games.size(), 2u);  // the empty file has nothing to check
    EXPECT_EQ(checks.games[0].games, 5);
    EXPECT_EQ(checks.games[0].troubled, 1);
    EXPECT_EQ(checks.games[1].games, 3);
    EXPECT_EQ(checks.games[1].troubled, 2);
}

// What a person and a tool read: the flagged file named with its counts and what to do; the
// small files named as untested; the same in JSON, with the flagged files listed.
TEST(ShardChecks, TextAndJsonNameTheFlaggedFile) {
    ShardChecks checks = made_checks({{{{0, 0, 0, 0, 20}}, 40, 0},
                                      {{{0, 0, 6, 4, 10}}, 40, 0},
                                      {{{0, 0, 0, 0, 20}}, 40, 15},
                                      {{{0, 0, 0, 0, 20}}, 40, 0},
                                      {{{0, 0, 0, 0, 4}}, 8, 0}});
    test_shards(checks);
    const std::string text = shard_text(checks);
    EXPECT_NE(text.find("shard-2.jsonl: missed deadlines or faults in 15 of 40 games, 0 of 120 in "
                        "the other files"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("shard-1.jsonl: pairs of a - b by the first agent's total (0 0.5 1 1.5 2) "
                        "0 0 6 4 10, 0 0 0 0 60 in the other files (chi-square "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("rerun it on another machine"), std::string::npos) << text;
    EXPECT_NE(text.find("too few pairs to test: shard-4.jsonl (a - b)"), std::string::npos) << text;
    EXPECT_NE(text.find("too few games to test: shard-4.jsonl"), std::string::npos) << text;
    EXPECT_EQ(text.find("shard-0.jsonl:"), std::string::npos) << text;
    EXPECT_EQ(text.find("shard-3.jsonl:"), std::string::npos) << text;
    std::string json;
    write_shards_json(json, checks);
    EXPECT_NE(json.find("\"flagged\":[\"shard-1.jsonl\",\"shard-2.jsonl\"]}"), std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"file\":\"shard-4.jsonl\",\"games\":8,\"missed_or_faulted\":0,"
                        "\"tested\":false,\"p\":null"),
              std::string::npos)
        << json;
    ShardChecks quiet = made_checks(
        {{{{0, 0, 0, 0, 20}}, 40, 0}, {{{0, 0, 0, 0, 20}}, 40, 1}, {{{0, 0, 0, 1, 19}}, 40, 0}});
    test_shards(quiet);
    EXPECT_NE(shard_text(quiet).find("no file stands out"), std::string::npos) << shard_text(quiet);
}
