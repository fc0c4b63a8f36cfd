/*
 * Tests how a series of games is planned, written down and counted: series_game gives each seed to
 * two games with the seats swapped, result_line and read_result_line turn a game into one JSON
 * line and back, and tally_results gathers games from several named files. The `series` fixture of
 * seven games feeds the tally tests, which check that splitting the lines across files in another
 * order gives the same totals and text. The last test pairs the good file with one faulty file per
 * case and checks the first problem reported, prefixed by file name and line number, and how many
 * games still count.
 */
#include "host/match/results_file.h"

#include <gtest/gtest.h>

#include "host/match/results_line.h"
#include "host/match/series_plan.h"
#include "host/match/summary.h"
#include "host/match/tally.h"

namespace {

// A game of "new" (the agent under test) against "old", with "new" in seat `seat`.
GameResult game(uint64_t seed, int seat, int32_t new_score, int32_t old_score) {
    // Both fault ticks are set to -1 rather than the 0 that value-initialisation leaves; every
    // game has all 300 ticks played.
    GameResult g{};
    g.seed = seed;
    g.ticks = 300;
    g.ticks_played = 300;
    g.turn_ms = 50;
    g.agent0_seat = seat;
    g.labels[seat] = "new";
    g.labels[1 - seat] = "old";
    g.agents[seat] = "bin/new";
    g.agents[1 - seat] = "bin/old";
    g.score[seat] = new_score;
    g.score[1 - seat] = old_score;
    g.fault_tick[0] = g.fault_tick[1] = -1;
    g.replay_hash = "0123456789abcdef";
    g.elapsed_ms = 1500;
    return g;
}

// Each game becomes one line ending in '\n', as in a results file.
std::string lines(const std::vector<GameResult>& games) {
    std::string text;
    for (const GameResult& g : games) text += result_line(g) + "\n";
    return text;
}

// Three pairs: new scores 2, 1.5 and 0.5 of 2, and a last seed played once.
const std::vector<GameResult> series = {game(7, 0, 3, 1), game(7, 1, 2, 0), game(8, 0, 1, 1),
                                        game(8, 1, 4, 2), game(9, 0, 0, 2), game(9, 1, 1, 1),
                                        game(10, 0, 0, 5)};

}  // namespace

TEST(SeriesPlan, EachSeedTwiceWithTheSeatsSwapped) {
    MatchSettings base;
    base.seed = 41;
    base.agents[0] = "under-test";
    base.agents[1] = "opponent";
    base.out_dir = "out";
    // Seed is the base seed plus k/2 and odd k puts the opponent in seat 0; with 5 games the game
    // k=4 is the last, has no partner and is unpaired, on seed 43.
    const struct {
        int k, games;
        uint64_t seed;
        const char* seat0;
        bool paired;
    } cases[] = {{0, 4, 41, "under-test", true}, {1, 4, 41, "opponent", true},
                 {2, 4, 42, "under-test", true}, {3, 4, 42, "opponent", true},
                 {3, 5, 42, "opponent", true},   {4, 5, 43, "under-test", false}};
    for (const auto& c : cases) {
        const SeriesGame g = series_game(base, c.k, c.games);
        EXPECT_EQ(g.settings.seed, c.seed) << c.k;
        EXPECT_EQ(g.settings.agents[0], c.seat0) << c.k;
        // agent0_seat must always point at the seat holding the agent under test.
        EXPECT_EQ(g.settings.agents[g.agent0_seat], "under-test") << c.k;
        EXPECT_EQ(g.paired, c.paired) << c.k << " of " << c.games;
        // Game k goes under a directory name containing game-(k+1), so k=0 uses game-1.
        EXPECT_NE(g.settings.out_dir.find("game-" + std::to_string(c.k + 1)), std::string::npos);
    }
}

TEST(ResultsFile, LinesReadBackAsWritten) {
    // The largest 64-bit seed and a label with quote, backslash, tab, bell and non-ASCII bytes
    // must come back unchanged, and writing the read game again must give the same line.
    GameResult g = game(18446744073709551615ull, 1, 2, 7);
    g.labels[0] = "quote \" backslash \\ tab \t bell \x07 é";
    g.agents[1] = "C:\\agents\\new.exe";
    g.outcome[0] = Outcome::no_answer;
    g.fault_tick[0] = 812;
    g.misses[0] = 40;
    g.differing_ticks[1] = 3;
    const std::string line = result_line(g);
    GameResult read;
    std::string problem;
    ASSERT_TRUE(read_result_line(line, read, problem)) << problem << "\n" << line;
    EXPECT_EQ(read.seed, g.seed);
    EXPECT_EQ(read.labels[0], g.labels[0]);
    EXPECT_EQ(read.agents[1], g.agents[1]);
    EXPECT_EQ(read.outcome[0], Outcome::no_answer);
    EXPECT_EQ(read.fault_tick[0], 812);
    EXPECT_EQ(read.differing_ticks[1], 3);
    EXPECT_EQ(result_line(read), line);
    // A line written before commands were checked reads as one without differences.
    std::string older = line;
    // Seat 0 has no differences and seat 1 has three, so the field is written as [0,3].
    const std::string field = ",\"differing_ticks\":[0,3]";
    ASSERT_NE(older.find(field), std::string::npos) << older;
    older.erase(older.find(field), field.size());
    ASSERT_TRUE(read_result_line(older, read, problem)) << problem;
    EXPECT_EQ(read.differing_ticks[0], 0);
    EXPECT_EQ(read.differing_ticks[1], 0);
}

TEST(ResultsFile, TallyOfTwoFilesIsTheTallyOfOneRun) {
    // All seven games in one file give the reference tally.
    const Tally whole = tally_results({{"one.jsonl", lines(series)}});
    ASSERT_TRUE(whole.problems.empty());
    const std::vector<GameResult> first(series.begin(), series.begin() + 3);
    const std::vector<GameResult> rest(series.begin() + 3, series.end());
    // The later games come first and in another file, yet the JSON summary must match the
    // single-file one.
    const Tally split = tally_results({{"a.jsonl", lines(rest)}, {"b.jsonl", lines(first)}});
    ASSERT_TRUE(split.problems.empty());
    EXPECT_EQ(series_json(split.games, nullptr, {}), series_json(whole.games, nullptr, {}));
    EXPECT_EQ(series_text(series, nullptr), series_text(whole.games, nullptr));
    const SeriesTotals totals = series_totals(split.games);
    // Indexed by a pair's points in halves: seed 7 gives 2 (index 4), seed 8 gives 1.5 (index 3),
    // seed 9 gives 0.5 (index 1); seed 10 is unpaired, and the points add to 2 + 1.5 + 0.5 + 0 =
    // 4.
    const Pentanomial expected = {{0, 1, 0, 1, 1}};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(totals.pentanomial.pairs[k], expected.pairs[k]) << k;
    EXPECT_EQ(totals.unpaired, 1);
    EXPECT_EQ(totals.rows[0].agent, "new");
    EXPECT_EQ(totals.rows[0].points, 4.0);
}

TEST(ResultsFile, TallyReportsWhatItCannotCount) {
    const std::string good = lines(series);
    const std::string first_line = result_line(series[0]);
    GameResult other = series[1];
    other.labels[0] = "third";
    std::string seat_two = first_line;
    // 15 is the length of "agent0_seat":0 with its quotes, so exactly that field is replaced.
    seat_two.replace(seat_two.find("\"agent0_seat\":0"), 15, "\"agent0_seat\":2");
    std::string differing_below_zero = first_line;
    // 23 is the length of "differing_ticks":[0,0] with its quotes.
    differing_below_zero.replace(differing_below_zero.find("\"differing_ticks\":[0,0]"), 23,
                                 "\"differing_ticks\":[-1,0]");
    GameResult cut = series[2];
    cut.ticks_played = 120;
    const struct {
        const char* name;
        std::string text;
        const char* report;  // the first report
        size_t games;        // counted from the two files: this one and the good one
    } cases[] = {
        {"dup.jsonl", "\n" + first_line + "\n", "dup.jsonl:2: the same game as good.jsonl:1", 7},
        {"other.jsonl", lines({game(11, 0, 1, 0), other}),
         "other.jsonl:2: a game of \"third\" against \"new\"", 7},
        {"bad.jsonl",
         first_line.substr(0, first_line.find("new") + 1) + "\n" + lines({game(11, 0, 1, 0)}),
         "bad.jsonl:1: unterminated string", 8},
        {"bad.jsonl", "{\"seed\":1}", "bad.jsonl:1: no ticks", 7},
        {"bad.jsonl", "{\"seed\":[1]}", "bad.jsonl:1: bad seed", 7},
        {"bad.jsonl", seat_two, "bad.jsonl:1: bad agent0_seat", 7},
        {"bad.jsonl", differing_below_zero, "bad.jsonl:1: bad differing_ticks", 7},
        {"cut.jsonl", result_line(cut), "cut.jsonl:1: a game cut short (120 of 300 ticks)", 7},
        {"bad.jsonl", first_line + " x", "bad.jsonl:1: text after the value", 7},
        {"bad.jsonl", "{\"seed\":01" + first_line.substr(9), "bad.jsonl:1: bad number", 7},
        {"bad.jsonl", "{\"seed\":1,\"seed\":2}", "bad.jsonl:1: field \"seed\" twice", 7},
        {"bad.jsonl", "{\"a\":\"\\ud800\"}", "bad.jsonl:1: lone high surrogate", 7},
        {"bad.jsonl", "{\"a\":\"\x01\"}", "bad.jsonl:1: control character", 7},
        {"bad.jsonl", "{\"a\":[1,2,3,4,5,6,7,8,9]}", "bad.jsonl:1: too many items in a", 7},
        {"bad.jsonl", std::string(max_result_line + 1, ' '), "bad.jsonl:1: line longer", 7},
    };
    // The good file alone holds 7 games; a broken line is skipped and the next valid line still
    // counts, giving 8 in the unterminated-string case, while a file with a game against another
    // agent stays at 7 even with its valid seed-11 line. The leading blank line in the duplicate
    // case shows that blank lines still count in the numbering.
    for (const auto& c : cases) {
        const Tally t = tally_results({{"good.jsonl", good}, {c.name, c.text}});
        ASSERT_FALSE(t.problems.empty()) << c.report;
        EXPECT_EQ(t.problems[0].rfind(c.report, 0), 0u) << t.problems[0];
        EXPECT_EQ(t.games.size(), c.games) << c.report;
    }
}
