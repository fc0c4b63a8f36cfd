#include <gtest/gtest.h>

#include "host/event/event_plan.h"
#include "host/event/event_results.h"
#include "host/event/pairing_tables.h"
#include "host/results/results_line.h"
#include "host/results/tally.h"

namespace {

// A game of "new" (the agent under test) against "old", with "new" in seat `seat`.
GameResult game(uint64_t seed, int seat, int32_t new_score, int32_t old_score) {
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

std::string lines(const std::vector<GameResult>& games) {
    std::string text;
    for (const GameResult& g : games) text += result_line(g) + "\n";
    return text;
}

// The tally of in-memory files, given as (name, text) in order.
Tally tally_of(const std::vector<std::pair<std::string, std::string>>& files) {
    Tally tally;
    for (const auto& [name, text] : files) tally_text(tally, name, text);
    return tally;
}

// The totals of the tally's first pairing.
PairingTotals tally_totals(const Tally& tally) {
    return tally.pairings.empty() ? PairingTotals{} : pairing_totals(tally, 0);
}

// Three pairs: new scores 2, 1.5 and 0.5 of 2, and a last seed played once.
const std::vector<GameResult> series = {game(7, 0, 3, 1), game(7, 1, 2, 0), game(8, 0, 1, 1),
                                        game(8, 1, 4, 2), game(9, 0, 0, 2), game(9, 1, 1, 1),
                                        game(10, 0, 0, 5)};

}  // namespace

TEST(ResultsFile, LinesReadBackAsWritten) {
    GameResult g = game(18446744073709551615ull, 1, 2, 7);
    g.labels[0] = "quote \" backslash \\ é \xE2\x80\xAE";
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
    const std::string field = ",\"differing_ticks\":[0,3]";
    ASSERT_NE(older.find(field), std::string::npos) << older;
    older.erase(older.find(field), field.size());
    ASSERT_TRUE(read_result_line(older, read, problem)) << problem;
    EXPECT_EQ(read.differing_ticks[0], 0);
    EXPECT_EQ(read.differing_ticks[1], 0);
}

TEST(ResultsFile, TallyOfTwoFilesIsTheTallyOfOneRun) {
    const Tally whole = tally_of({{"one.jsonl", lines(series)}});
    ASSERT_TRUE(whole.problems.empty());
    const std::vector<GameResult> first(series.begin(), series.begin() + 3);
    const std::vector<GameResult> rest(series.begin() + 3, series.end());
    const Tally split = tally_of({{"a.jsonl", lines(rest)}, {"b.jsonl", lines(first)}});
    ASSERT_TRUE(split.problems.empty());
    const SprtView none;
    EXPECT_EQ(pairing_json(tally_totals(split), none, {}),
              pairing_json(tally_totals(whole), none, {}));
    EXPECT_EQ(pairing_text(pairing_totals(series), none), pairing_text(tally_totals(whole), none));
    const PairingTotals totals = tally_totals(split);
    const Pentanomial expected = {{0, 1, 0, 1, 1}};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(totals.pentanomial.pairs[k], expected.pairs[k]) << k;
    EXPECT_EQ(totals.unpaired, 1);
    EXPECT_EQ(totals.games, 7);
    EXPECT_EQ(totals.rows[0].agent, "new");
    EXPECT_EQ(totals.rows[0].points, 4.0);
}

TEST(ResultsFile, TallyReportsWhatItCannotCount) {
    const std::string good = lines(series);
    const std::string first_line = result_line(series[0]);
    std::string seat_two = first_line;
    seat_two.replace(seat_two.find("\"agent0_seat\":0"), 15, "\"agent0_seat\":2");
    std::string differing_below_zero = first_line;
    differing_below_zero.replace(differing_below_zero.find("\"differing_ticks\":[0,0]"), 23,
                                 "\"differing_ticks\":[-1,0]");
    // The first line's game with another label in one seat, written as any bytes.
    const auto with_label = [&](int seat, const std::string& label) {
        std::string line = first_line;
        const std::string labels = "\"labels\":[\"new\",\"old\"]";
        const std::string named = seat == 0 ? "\"labels\":[\"" + label + "\",\"old\"]"
                                            : "\"labels\":[\"new\",\"" + label + "\"]";
        return line.replace(line.find(labels), labels.size(), named);
    };
    GameResult rescored = series[0];
    rescored.score[0] = 0;
    GameResult rehashed = series[0];
    rehashed.replay_hash = "fedcba9876543210";
    GameResult cut = series[2];
    cut.ticks_played = 120;
    const struct {
        const char* name;
        std::string text;
        const char* report;  // the first report
        size_t games;        // counted from the two files: this one and the good one
    } cases[] = {
        {"dup.jsonl", "\n" + first_line + "\n", "dup.jsonl:2: the same game as good.jsonl:1", 7},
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
        {"bad.jsonl", "{\"seed\":1,\"seed\":2}", "bad.jsonl:1: duplicate key \"seed\" at column 11",
         7},
        {"bad.jsonl", "{\"a\":\"\\ud800\"}", "bad.jsonl:1: lone high surrogate", 7},
        {"bad.jsonl", "{\"a\":\"\x01\"}", "bad.jsonl:1: control character", 7},
        {"bad.jsonl", "{\"a\":[1,2,3,4,5,6,7,8,9]}", "bad.jsonl:1: too many items in a", 7},
        {"bad.jsonl", std::string(max_result_line + 1, ' '), "bad.jsonl:1: line longer", 7},
        {"label.jsonl", with_label(1, ""), "label.jsonl:1: a label must be non-empty", 7},
        {"label.jsonl", with_label(0, ""), "label.jsonl:1: a label must be non-empty", 7},
        {"label.jsonl", with_label(1, "old\\u001b]0;x"), "label.jsonl:1: a label must be", 7},
        {"label.jsonl", with_label(1, "old\xC2\x9B"), "label.jsonl:1: a label must be", 7},
        {"label.jsonl", with_label(1, "\xFF\xFE"), "label.jsonl:1: invalid UTF-8 in a string", 7},
        {"copy.jsonl", lines({rescored}),
         "copy.jsonl:1: the same game as good.jsonl:1 (seed 7) "
         "with another result or replay hash: a conflict",
         7},
        {"copy.jsonl", lines({rehashed}),
         "copy.jsonl:1: the same game as good.jsonl:1 (seed 7) "
         "with another result or replay hash: a conflict",
         7},
    };
    for (const auto& c : cases) {
        const Tally t = tally_of({{"good.jsonl", good}, {c.name, c.text}});
        ASSERT_FALSE(t.problems.empty()) << c.report;
        EXPECT_EQ(t.problems[0].rfind(c.report, 0), 0u) << t.problems[0];
        EXPECT_EQ(static_cast<size_t>(tally_totals(t).games), c.games) << c.report;
    }
}

// Which copy counts depends only on the order the files are given; a game of other labels
// is a pairing of its own, whose first accepted game names its agent under test.
TEST(ResultsFile, TallyTakesTheFirstAcceptedCopyAndKeepsPairingsApart) {
    const std::string good = lines(series);
    GameResult stray = game(40, 1, 1, 0);  // "new" in seat 1 against "someone"
    stray.labels[0] = "someone";
    stray.agent0_seat = 0;
    GameResult rescored = series[0];
    rescored.score[0] = 0;  // new lost seed 7 in seat 0 in this copy
    const std::string conflicting = lines({rescored});
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        double points;  // of "new" against "old"
        int64_t conflicts;
        size_t pairings;
    } cases[] = {
        {"a stray line of other labels ahead", {{"mixed.jsonl", lines({stray}) + good}}, 4.0, 0, 2},
        {"the good copy first", {{"good.jsonl", good}, {"copy.jsonl", conflicting}}, 4.0, 1, 1},
        {"the conflicting copy first",
         {{"copy.jsonl", conflicting}, {"good.jsonl", good}},
         3.0,
         1,
         1},
    };
    for (const auto& c : cases) {
        const Tally t = tally_of(c.files);
        ASSERT_EQ(t.pairings.size(), c.pairings) << c.what;
        const int32_t pairing = find_pairing(t, "new", "old");
        ASSERT_GE(pairing, 0) << c.what;
        const PairingTotals totals = pairing_totals(t, pairing);
        EXPECT_EQ(totals.rows[0].agent, "new") << c.what;
        EXPECT_EQ(totals.games, 7) << c.what;
        EXPECT_EQ(totals.rows[0].points, c.points) << c.what;
        EXPECT_EQ(t.conflicts, c.conflicts) << c.what;
    }
    const Tally mixed = tally_of({{"mixed.jsonl", lines({stray}) + good}});
    const PairingTotals other = pairing_totals(mixed, find_pairing(mixed, "someone", "new"));
    EXPECT_EQ(other.rows[0].agent, "someone");
    EXPECT_EQ(other.rows[0].points, 0.0);
}

// A label stands for one program: a line naming another program for it is refused by place,
// and lines from before programs were recorded read as any.
TEST(ResultsFile, TallyRefusesALabelThatNamesTwoPrograms) {
    const std::string a(64, 'a'), b(64, 'b');
    GameResult first = series[0], second = series[1], third = series[2];
    first.programs[0] = a;
    first.programs[1] = b;
    second.programs[0] = b;  // "old" sits in seat 0 here: the same programs as above
    second.programs[1] = a;
    third.programs[0] = b;  // "new" is now another program
    third.programs[1] = b;
    const Tally t = tally_of({{"r.jsonl", lines({first, second, series[3], third})}});
    ASSERT_EQ(t.problems.size(), 1u);
    EXPECT_EQ(t.problems[0].rfind("r.jsonl:4: \"new\" is the program bbbbbbbbbbbb... here but "
                                  "aaaaaaaaaaaa... at r.jsonl:1",
                                  0),
              0u)
        << t.problems[0];
    EXPECT_EQ(pairing_totals(t, 0).games, 3);
}

// A game from a recorded position is known by that replay's hash and the tick, whatever the
// seed: its line says so, its two seats make a pair, and another position is another deal.
TEST(ResultsFile, GamesFromPositionsAreKnownByTheirReplayAndTick) {
    const auto from = [](int seat, uint64_t hash, int32_t tick, int32_t new_score) {
        GameResult g = game(1, seat, new_score, 1);
        g.ticks = g.ticks_played = 1200;
        g.from_hash = hash;
        g.from_tick = tick;
        return g;
    };
    const GameResult at_600 = from(0, 0xc172acdec1f82e6cull, 600, 2);
    const std::string line = result_line(at_600);
    EXPECT_NE(line.find(",\"from_replay\":\"c172acdec1f82e6c\",\"from_tick\":600}"),
              std::string::npos)
        << line;
    GameResult read;
    std::string problem;
    ASSERT_TRUE(read_result_line(line, read, problem)) << problem;
    EXPECT_EQ(read.from_hash, at_600.from_hash);
    EXPECT_EQ(read.from_tick, 600);
    EXPECT_EQ(result_line(read), line);
    // A seed's game names no position, as its lines always did.
    EXPECT_EQ(result_line(series[0]).find("from_"), std::string::npos);
    ASSERT_TRUE(read_result_line(result_line(series[0]), read, problem)) << problem;
    EXPECT_EQ(read.from_tick, -1);

    const GameKey key = game_key(at_600);
    EXPECT_NE(key, game_key(from(0, 0xc172acdec1f82e6cull, 700, 2)));
    EXPECT_NE(key, game_key(from(0, 0xf6cc5369e82fe178ull, 600, 2)));
    EXPECT_NE(key, game_key(game(1, 0, 2, 1)));  // the seed's own game
    EXPECT_EQ(deal_text(key.deal), "seed 1 from c172acdec1f82e6c:600");

    const struct {
        const char* what;
        std::string from;
        std::string to;
        const char* problem;
    } bad[] = {
        {"a hash without its tick", ",\"from_tick\":600", "",
         "from_replay and from_tick come together"},
        {"a tick without its hash", "\"from_replay\":\"c172acdec1f82e6c\",", "",
         "from_replay and from_tick come together"},
        {"a hash in capitals", "c172acdec1f82e6c", "C172ACDEC1F82E6C", "bad from_replay"},
        {"a short hash", "c172acdec1f82e6c", "c172acdec1f82e6", "bad from_replay"},
        {"a tick below zero", "\"from_tick\":600", "\"from_tick\":-1", "bad from_tick"},
    };
    for (const auto& c : bad) {
        std::string changed = line;
        changed.replace(changed.find(c.from), c.from.size(), c.to);
        EXPECT_FALSE(read_result_line(changed, read, problem)) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
    }

    // The two seats of a position are a pair; two positions of one seed are two deals.
    const Tally tally =
        tally_of({{"book.jsonl", lines({at_600, from(1, 0xc172acdec1f82e6cull, 600, 1),
                                        from(0, 0xc172acdec1f82e6cull, 700, 0)})}});
    ASSERT_TRUE(tally.problems.empty());
    const PairingTotals totals = tally_totals(tally);
    EXPECT_EQ(totals.games, 3);
    EXPECT_EQ(totals.unpaired, 1);
    EXPECT_EQ(totals.pentanomial.pairs[3], 1);  // a win and a draw
    // The same position and seats again is the same game, named by its position.
    const Tally twice = tally_of({{"a.jsonl", lines({at_600})}, {"b.jsonl", lines({at_600})}});
    ASSERT_EQ(twice.problems.size(), 1u);
    EXPECT_NE(twice.problems[0].find("b.jsonl:1: the same game as a.jsonl:1 (seed 1 from "
                                     "c172acdec1f82e6c:600): counted once"),
              std::string::npos)
        << twice.problems[0];
}
