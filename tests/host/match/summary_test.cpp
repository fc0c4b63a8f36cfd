/*
 * Tests that the match summary, rendered both as text and as JSON, reports a seat's fault, the
 * commands checked against an edition, and the think-time and drawing figures. The local helper
 * builds a two-seat report with the given agents and scores. Each test then sets only the fields
 * it checks and searches the rendered output for exact fragments. A team name holding control and
 * non-ASCII bytes must come out escaped, never raw.
 */
#include "host/match/summary.h"

#include <gtest/gtest.h>

#include "host/match/agent_files.h"
#include "json/json_writer.h"

namespace {

// The winner comes from the scores: 2,1 gives seat 0, 1,2 gives seat 1, and equal scores give -1,
// a draw. Each seat's match id and stderr path follow its seat number, as "m-1" and
// "out/m-1.stderr".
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

TEST(Summary, TextAndJsonNameTheFault) {
    MatchReport report = game("good", "bad", 0, 0);
    // This is the largest uint64_t, so the seed must print in full as an unsigned number.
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
    // No raw escape byte may reach the terminal output.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("seed 18446744073709551615"), std::string::npos);
    EXPECT_NE(text.find("bad-byte"), std::string::npos);
    EXPECT_NE(text.find("fault at tick 7: sent byte 0x78"), std::string::npos);
    // With a 0-0 score the winner is -1, which the text shows as a draw and the JSON as null.
    EXPECT_NE(text.find("winner: none, a draw"), std::string::npos);
    const std::string json = summary_json(report);
    EXPECT_NE(json.find("\"winner\":null"), std::string::npos);
    EXPECT_NE(json.find("\"outcome\":\"bad-byte\",\"detail\":\"sent byte 0x78\",\"fault_tick\":7"),
              std::string::npos);
    // The folder and the file name, joined by the platform's separator.
    std::string states = "\"states\":";
    // The expected value is built with the same path helper and string escaping, so separators and
    // backslashes match on every platform.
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
    // Seat 0 differs on no tick, so it gets no line of its own.
    EXPECT_EQ(text.find("seat 0: "), std::string::npos);
    // With no edition, seat 0's checked_against is null in the JSON.
    report.teams[0].checked_against.reset();
    const std::string json = summary_json(report);
    EXPECT_NE(json.find("\"checked_against\":null,\"differing_ticks\":0"), std::string::npos);
    EXPECT_NE(json.find("\"checked_against\":\"chase\",\"differing_ticks\":3"), std::string::npos)
        << json;
    // When neither seat was checked, the commands line is left out entirely.
    EXPECT_EQ(summary_text(game("a", "b", 0, 0)).find("commands checked"), std::string::npos);
}

// How long each seat took to answer, and what came of the drawings of a seat that made any.
TEST(Summary, TextAndJsonGiveThinkTimesAndDrawings) {
    MatchReport report = game("fast", "slow", 1, 1);
    // There are 100 turns: 99 of 100 µs and one of 45000 µs against a 40000 µs deadline. Only the
    // last exceeds 80 % (32000 µs), so over_80 is 1. The median and p99 are reported as 107 µs
    // (0.11 ms), not 100, while max stays exact.
    for (int k = 0; k < 99; ++k) add_turn_time(report.teams[1].think, 100, 40000);
    add_turn_time(report.teams[1].think, 45000, 40000);
    // The fields are ordered kept, refused, malformed, dropped, as the JSON names them.
    report.teams[1].drawings = DrawingCounts{12, 1, 2, 3};
    const std::string text = summary_text(report);
    EXPECT_NE(
        text.find("think time (ms)            turns    median      99 %       max  over 80 %\n"
                  "seat 0 (no team)               0      0.00      0.00      0.00          0\n"
                  "seat 1 (no team)             100      0.11      0.11     45.00          1\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("seat 1 drawings: 12 kept, 1 for ticks not sent, 2 malformed, 3 past "
                        "the limits\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("seat 0 drawings"), std::string::npos) << text;
    const std::string json = summary_json(report);
    EXPECT_NE(json.find("\"think_time\":{\"turns\":100,\"median_us\":107,\"p99_us\":107,"
                        "\"max_us\":45000,\"over_80\":1},\"drawings\":{\"kept\":12,\"refused\":1,"
                        "\"malformed\":2,\"dropped\":3}}"),
              std::string::npos)
        << json;
    // Seat 0 never answered, yet it still gets a think_time object with zero turns.
    EXPECT_NE(json.find("\"think_time\":{\"turns\":0,"), std::string::npos) << json;
}
