#include "host/match/summary.h"

#include <gtest/gtest.h>

#include "host/match/agent_files.h"
#include "json/json_writer.h"

namespace {

MatchReport game(const char* seat0, const char* seat1, int score0, int score1) {
    MatchReport report{};
    report.teams[0].agent = seat0;
    report.teams[1].agent = seat1;
    report.score[0] = score0;
    report.score[1] = score1;
    report.winner = score0 > score1 ? 0 : score1 > score0 ? 1 : -1;
    report.out_dir = "out";
    for (int seat = 0; seat < seat_count; ++seat) {
        report.teams[seat].match_id = "m-" + std::to_string(seat);
        report.teams[seat].stderr_path = "out/m-" + std::to_string(seat) + ".stderr";
    }
    return report;
}

}  // namespace

// Seats swap between games; the table follows the labels, not the seats.
TEST(Summary, SeriesTableFollowsTheAgentsAcrossSeats) {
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
    const auto rows = series_totals(games).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].agent, "a");
    EXPECT_EQ(rows[0].wins, 2);
    EXPECT_EQ(rows[0].draws, 1);
    EXPECT_EQ(rows[0].losses, 1);
    EXPECT_EQ(rows[0].score, 8);
    EXPECT_EQ(rows[1].wins, 1);
    EXPECT_EQ(rows[1].losses, 2);
    EXPECT_EQ(rows[1].score, 4);
    const std::string json = series_json(series_totals(games), SprtView{}, {});
    EXPECT_NE(
        json.find(
            "{\"agent\":\"a\",\"wins\":2,\"draws\":1,\"losses\":1,\"score\":8,\"points\":2.5}"),
        std::string::npos)
        << json;
    // Seed 1 gave "a" one win of two, seed 2 a draw and a win.
    EXPECT_NE(json.find("\"pentanomial\":[0,0,1,1,0],\"unpaired\":0"), std::string::npos) << json;
    const SprtSettings sprt{0, 50};
    const std::string text = series_text(series_totals(games), SprtView{&sprt});
    EXPECT_NE(text.find("Elo of a over b: +"), std::string::npos) << text;
    EXPECT_NE(text.find("inconclusive"), std::string::npos) << text;
}

TEST(Summary, TextAndJsonNameTheFault) {
    MatchReport report = game("good", "bad", 0, 0);
    report.seed = 18446744073709551615ull;
    report.teams[1].outcome = Outcome::bad_byte;
    report.teams[1].detail = "sent byte 0x78";
    report.teams[1].fault_tick = 7;
    report.teams[1].last_bytes = "72 78";
    report.counts[1].behaviour.misses = 2;
    report.teams[1].registered = true;
    report.teams[1].team_name = "evil\x1b[2J\n\xC2\x9B\xE2\x80\xAE\xFF";
    const std::string text = summary_text(report);
    EXPECT_NE(text.find("seat 1 evil\\u001b[2J\\u000a\\u009b\\u202e\\xff "), std::string::npos)
        << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("seed 18446744073709551615"), std::string::npos);
    EXPECT_NE(text.find("bad-byte"), std::string::npos);
    EXPECT_NE(text.find("fault at tick 7: sent byte 0x78"), std::string::npos);
    EXPECT_NE(text.find("winner: none, a draw"), std::string::npos);
    const std::string json = summary_json(report);
    EXPECT_NE(json.find("\"winner\":null"), std::string::npos);
    EXPECT_NE(json.find("\"outcome\":\"bad-byte\",\"detail\":\"sent byte 0x78\",\"fault_tick\":7"),
              std::string::npos);
    // The folder and the file name, joined by the platform's separator.
    std::string states = "\"states\":";
    append_json_string(states, agent_file_path("out", "m-1", AgentFile::states));
    EXPECT_NE(json.find(states), std::string::npos) << json;
    EXPECT_NE(json.find("\"misses\":2"), std::string::npos);
}

// A command that differs from its seat's edition is reported as plainly as a fault.
TEST(Summary, TextAndJsonTellTheCheckedCommands) {
    MatchReport report = game("homing", "chase", 2, 1);
    report.teams[0].checked_against = Edition::homing;
    report.teams[1].checked_against = Edition::chase;
    const std::string same = summary_text(report);
    EXPECT_NE(same.find("\ncommands checked: seat 0 homing, seat 1 chase, no tick differs\n"),
              std::string::npos)
        << same;
    report.teams[1].differing_count = 3;
    report.teams[1].first_differing_ticks = {17, 18, 40};
    const std::string text = summary_text(report);
    EXPECT_NE(text.find("\ncommands checked: seat 0 homing, seat 1 chase\n"
                        "seat 1: 3 ticks differ from the chase edition (first at tick 17)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("seat 0: "), std::string::npos);
    report.teams[0].checked_against.reset();
    const std::string json = summary_json(report);
    EXPECT_NE(json.find("\"checked_against\":null,\"differing_ticks\":0"), std::string::npos);
    EXPECT_NE(json.find("\"checked_against\":\"chase\",\"differing_ticks\":3"), std::string::npos)
        << json;
    EXPECT_EQ(summary_text(game("a", "b", 0, 0)).find("commands checked"), std::string::npos);
}

// The verdict is the one reached when the test stopped; games that were under way then are
// counted in the table and the LLR, and said when they moved it back inside the bounds. A
// tally's LLR is a fixed-length test's, and named so.
TEST(Summary, SprtVerdictIsTheOneReachedAtTheStop) {
    const SprtSettings sprt{0, 10};
    SeriesTotals totals{};
    totals.rows = {SeriesRow{"a", 0, 200, 0, 0, 100}, SeriesRow{"b", 0, 200, 0, 0, 100}};
    totals.games = 200;
    totals.pentanomial = {{0, 0, 100, 0, 0}};
    const SprtState at_stop = sprt_state(totals.pentanomial, sprt);
    ASSERT_EQ(at_stop.verdict, SprtVerdict::h0_accepted);
    SprtView stopped{&sprt, true, true, at_stop, 200};
    // Two more pairs won by "a" finished after the stop: the LLR is back inside.
    SeriesTotals later = totals;
    later.games = 204;
    later.pentanomial.pairs[4] = 2;
    ASSERT_EQ(sprt_state(later.pentanomial, sprt).verdict, SprtVerdict::inconclusive);
    const struct {
        const char* what;
        const SeriesTotals& totals;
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
        EXPECT_NE(series_text(c.totals, c.view).find(c.text), std::string::npos)
            << c.what << "\n"
            << series_text(c.totals, c.view);
        EXPECT_NE(series_json(c.totals, c.view, {}).find(c.json), std::string::npos)
            << c.what << "\n"
            << series_json(c.totals, c.view, {});
    }
}
