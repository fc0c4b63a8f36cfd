/*
 * Builds the one line a series prints for a finished game: its number counted from 1, its start,
 * the two labels in seat order with the score, the result, then for each seat any fault or any
 * commands that differ from its edition, and the folder of kept files.
 */
#include "host/run/progress_lines.h"

#include "host/match/summary.h"
#include "text/terminal_text.h"

std::string game_line(int k, int games, const MatchReport& report, int agent0_seat,
                      const std::string (&names)[seat_count], const std::string& kept_dir) {
    // Seat by seat, the label of the agent that sat there.
    const std::string in0 = terminal_text(names[agent0_seat == 0 ? 0 : 1]);
    const std::string in1 = terminal_text(names[agent0_seat == 0 ? 1 : 0]);
    std::string out = "game " + std::to_string(k + 1) + "/" + std::to_string(games) + "  " +
                      start_text(report) + "  " + in0 + " " + std::to_string(report.score[0]) +
                      " : " + std::to_string(report.score[1]) + " " + in1;
    // A negative winner is a draw; otherwise it is a seat index.
    out += report.winner < 0 ? "  draw" : "  " + (report.winner == 0 ? in0 : in1) + " won";
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        const std::string& name = seat == 0 ? in0 : in1;
        if (team.outcome != Outcome::played) {
            out += "  | " + name + ": " + outcome_name(team.outcome) +
                   (team.fault_tick < 0 ? " before play"
                                        : " at tick " + std::to_string(team.fault_tick));
        }
        if (team.differing_count > 0)
            out += "  | " + name + ": " + std::to_string(team.differing_count) +
                   " commands differ from its edition";
    }
    if (!kept_dir.empty()) out += "  | files: " + terminal_text(kept_dir);
    return out;
}
