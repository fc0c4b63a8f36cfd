#include "host/event/pairing_tables.h"

#include <gtest/gtest.h>

// Seats swap between games; the table follows the labels, not the seats.
TEST(PairingTables, TableFollowsTheAgentsAcrossSeats) {
    const auto result = [](uint64_t seed, const char* seat0, const char* seat1, int score0,
                           int score1) {
        GameResult g{};
        g.seed = seed;
        g.ticks = g.ticks_played = 100;
        g.agent0_seat = std::string(seat0) == "a" ? 0 : 1;
        g.labels[0] = seat0;
        g.labels[1] = seat1;
        g.score[0] = score0;
        g.score[1] = score1;
        return g;
    };
    const std::vector<GameResult> games = {result(1, "a", "b", 3, 1), result(1, "b", "a", 2, 0),
                                           result(2, "a", "b", 1, 1), result(2, "b", "a", 0, 4)};
    const auto rows = pairing_totals(games).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].agent, "a");
    EXPECT_EQ(rows[0].wins, 2);
    EXPECT_EQ(rows[0].draws, 1);
    EXPECT_EQ(rows[0].losses, 1);
    EXPECT_EQ(rows[0].score, 8);
    EXPECT_EQ(rows[1].wins, 1);
    EXPECT_EQ(rows[1].losses, 2);
    EXPECT_EQ(rows[1].score, 4);
    const std::string json = pairing_json(pairing_totals(games), SprtView{}, {});
    EXPECT_NE(
        json.find(
            "{\"agent\":\"a\",\"wins\":2,\"draws\":1,\"losses\":1,\"score\":8,\"points\":2.5}"),
        std::string::npos)
        << json;
    // Seed 1 gave "a" one win of two, seed 2 a draw and a win.
    EXPECT_NE(json.find("\"pentanomial\":[0,0,1,1,0],\"unpaired\":0"), std::string::npos) << json;
    const SprtSettings sprt{0, 50};
    const std::string text = pairing_text(pairing_totals(games), SprtView{&sprt});
    EXPECT_NE(text.find("Elo of a over b: +"), std::string::npos) << text;
    EXPECT_NE(text.find("inconclusive"), std::string::npos) << text;
}

// The verdict is the one reached when the test stopped; games that were under way then are
// counted in the table and the LLR, and said when they moved it back inside the bounds. A
// tally's LLR is a fixed-length test's, and named so.
TEST(PairingTables, SprtVerdictIsTheOneReachedAtTheStop) {
    const SprtSettings sprt{0, 10};
    PairingTotals totals{};
    totals.rows = {PairingRow{"a", 0, 200, 0, 0, 100}, PairingRow{"b", 0, 200, 0, 0, 100}};
    totals.games = 200;
    totals.pentanomial = {{0, 0, 100, 0, 0}};
    const SprtState at_stop = sprt_state(totals.pentanomial, sprt);
    ASSERT_EQ(at_stop.verdict, SprtVerdict::h0_accepted);
    SprtView stopped{&sprt, true, true, at_stop, 200};
    // Two more pairs won by "a" finished after the stop: the LLR is back inside.
    PairingTotals later = totals;
    later.games = 204;
    later.pentanomial.pairs[4] = 2;
    ASSERT_EQ(sprt_state(later.pentanomial, sprt).verdict, SprtVerdict::inconclusive);
    const struct {
        const char* what;
        const PairingTotals& totals;
        SprtView view;
        const char* text;
        const char* json;
    } cases[] = {
        {"stopped, nothing after", totals, stopped, "H0 accepted after 200 games\n",
         "\"games_at_stop\":200"},
        {"stopped, moved back", later, stopped,
         "H0 accepted after 200 games; the games under way then moved the LLR to",
         "\"verdict\":\"H0 accepted\""},
        {"a tally", later, SprtView{&sprt, false}, "as a fixed-length test of these games: inside",
         "\"sequential\":false"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(pairing_text(c.totals, c.view).find(c.text), std::string::npos)
            << c.what << "\n"
            << pairing_text(c.totals, c.view);
        EXPECT_NE(pairing_json(c.totals, c.view, {}).find(c.json), std::string::npos)
            << c.what << "\n"
            << pairing_json(c.totals, c.view, {});
    }
}
