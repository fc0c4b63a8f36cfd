#include "host/match/summary.h"

#include <gtest/gtest.h>

namespace {

MatchReport game(const char* seat0, const char* seat1, int score0, int score1) {
    MatchReport report{};
    report.teams[0].agent = seat0;
    report.teams[1].agent = seat1;
    report.score[0] = score0;
    report.score[1] = score1;
    report.winner = score0 > score1 ? 0 : score1 > score0 ? 1 : -1;
    report.teams[0].stderr_path = "out/m-0.stderr";
    report.teams[1].stderr_path = "out/m-1.stderr";
    return report;
}

}  // namespace

// Seats swap between games; the table follows the programs, not the seats.
TEST(Summary, SeriesTableFollowsTheAgentsAcrossSeats) {
    const std::vector<MatchReport> games = {game("a", "b", 3, 1), game("b", "a", 2, 0),
                                            game("a", "b", 1, 1), game("b", "a", 0, 4)};
    const auto rows = series_table(games);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].agent, "a");
    EXPECT_EQ(rows[0].wins, 2);
    EXPECT_EQ(rows[0].draws, 1);
    EXPECT_EQ(rows[0].losses, 1);
    EXPECT_EQ(rows[0].score, 8);
    EXPECT_EQ(rows[1].wins, 1);
    EXPECT_EQ(rows[1].losses, 2);
    EXPECT_EQ(rows[1].score, 4);
    const std::string json = series_json(games);
    EXPECT_NE(json.find("{\"agent\":\"a\",\"wins\":2,\"draws\":1,\"losses\":1,\"score\":8}"),
              std::string::npos)
        << json;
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
    report.teams[1].team_name = "evil\x1b[2J\n";
    const std::string text = summary_text(report);
    EXPECT_NE(text.find("seat 1 evil?[2J?"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("seed 18446744073709551615"), std::string::npos);
    EXPECT_NE(text.find("bad-byte"), std::string::npos);
    EXPECT_NE(text.find("fault at tick 7: sent byte 0x78"), std::string::npos);
    EXPECT_NE(text.find("winner: none, a draw"), std::string::npos);
    const std::string json = summary_json(report);
    EXPECT_NE(json.find("\"winner\":null"), std::string::npos);
    EXPECT_NE(json.find("\"outcome\":\"bad-byte\",\"detail\":\"sent byte 0x78\",\"fault_tick\":7"),
              std::string::npos);
    EXPECT_NE(json.find("\"states\":\"out/m-1.states\""), std::string::npos);
    EXPECT_NE(json.find("\"misses\":2"), std::string::npos);
}
