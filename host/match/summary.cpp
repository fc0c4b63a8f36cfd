/*
 * Renders one finished match's report in two forms: summary_text builds the lines a person reads,
 * and summary_json builds one JSON object with the same facts plus each seat's file paths. Both
 * walk the seats in order from 0. The text form uses team_label for every per-seat row, so the
 * header, the counts table and the think times all show the same name. start_text gives the text
 * header its seed, and for a resumed match the replay's hash and tick; the JSON carries these as
 * seed and a from object. Text from agents and organisers passes through terminal_text before it
 * is printed, while the JSON form hands the raw strings to the JSON writer.
 */
#include "host/match/summary.h"

#include "host/match/agent_files.h"
#include "host/match/report_json.h"
#include "host/match/think_report.h"
#include "json/json_writer.h"
#include "text/terminal_text.h"
#include "text/text_format.h"

namespace {

// "seat 0 myteam", or with the organiser's name "seat 0 homing (myteam)". Names come from
// agents and command lines: they are printed escaped.
std::string team_label(const MatchReport& report, int seat) {
    const TeamReport& team = report.teams[seat];
    // A team that never registered shows "(no team)"; the registered name goes in brackets only
    // when a label was given.
    const std::string registered = team.registered ? terminal_text(team.team_name) : "(no team)";
    return "seat " + std::to_string(seat) + " " +
           (team.label.empty() ? registered : terminal_text(team.label) + " (" + registered + ")");
}

// The seats whose commands were checked against an edition, and every tick that differed: a
// difference is a fault of the game, not noise.
std::string check_lines(const MatchReport& report) {
    std::string checked;
    bool differs = false;
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        if (!team.checked_against) continue;
        // The separator is added only after the first checked seat, giving "seat 0 homing, seat 1
        // chase".
        checked += (checked.empty() ? "" : ", ") +
                   text_format("seat %d %s", seat, edition_name(*team.checked_against));
        differs = differs || team.differing_count > 0;
    }
    // When no seat was checked, no line is printed at all, not even an empty one.
    if (checked.empty()) return "";
    // Without differences the whole check fits on one line; with them this line ends and one line
    // follows for each differing seat.
    std::string out = "commands checked: " + checked + (differs ? "\n" : ", no tick differs\n");
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        if (team.differing_count == 0) continue;
        out +=
            text_format("seat %d: %d tick%s from the %s edition (first at tick %d)\n", seat,
                        team.differing_count, team.differing_count == 1 ? " differs" : "s differ",
                        edition_name(*team.checked_against),
                        team.first_differing_ticks.empty() ? -1 : team.first_differing_ticks[0]);
    }
    return out;
}

// How long each seat took to answer, and what came of the drawings of the seats that made
// any: an agent author's first questions after the score.
std::string think_lines(const MatchReport& report) {
    // The same width as the %-24s label column of the score and counts tables in summary_text.
    const int width = 24;
    // The leading newline sets the think table apart from the counts table above it.
    std::string out(1, '\n');
    out += think_time_heads("think time (ms)", width);
    for (int seat = 0; seat < seat_count; ++seat)
        out += think_time_row(team_label(report, seat), width, report.teams[seat].think);
    return out;
}

std::string drawings_lines(const MatchReport& report) {
    std::string out;
    for (int seat = 0; seat < seat_count; ++seat) {
        const DrawingCounts& d = report.teams[seat].drawings;
        // A seat whose four counts are all zero gets no line, so a match without drawings prints
        // nothing here.
        if (d.kept + d.refused + d.malformed + d.dropped == 0) continue;
        // Counts are cast to long long to match %lld, whatever their own integer type.
        out += text_format(
            "seat %d drawings: %lld kept, %lld for ticks not sent, %lld malformed, "
            "%lld past the limits\n",
            seat, static_cast<long long>(d.kept), static_cast<long long>(d.refused),
            static_cast<long long>(d.malformed), static_cast<long long>(d.dropped));
    }
    return out;
}

void append_json_drawings(std::string& out, const DrawingCounts& d) {
    // The JSON keeps the field names, while the text line words refused as "for ticks not sent"
    // and dropped as "past the limits".
    JsonObject counts = begin_json_object(out);
    append_json_int(json_field(counts, "kept"), d.kept);
    append_json_int(json_field(counts, "refused"), d.refused);
    append_json_int(json_field(counts, "malformed"), d.malformed);
    append_json_int(json_field(counts, "dropped"), d.dropped);
    end_json_object(counts);
}

}  // namespace

std::string fault_lines(const TeamReport& team) {
    // A negative fault_tick places the fault before the first tick: -1 reads "fault before play",
    // and 12 reads "fault at tick 12".
    const std::string when =
        team.fault_tick < 0 ? "before play" : "at tick " + std::to_string(team.fault_tick);
    // The strings returned by terminal_text live until text_format returns, so their c_str
    // pointers stay valid for the call; an empty last_bytes prints "(none)".
    return text_format("    fault %s: %s\n    last bytes received: %s\n", when.c_str(),
                       terminal_text(team.detail).c_str(),
                       team.last_bytes.empty() ? "(none)" : terminal_text(team.last_bytes).c_str());
}

std::string summary_text(const MatchReport& report) {
    // Header line: 2500 elapsed ms prints as "2.5 s" after the tick count.
    std::string out = std::string(host_version) + "  " + start_text(report) +
                      text_format("  %d ticks  %.1f s\n", report.ticks_played,
                                  static_cast<double>(report.elapsed_ms) / 1000.0);
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        // %-24s pads the label to 24 columns; a longer label pushes the rest of its row to the
        // right.
        out += text_format("%-24s score %d  %s", team_label(report, seat).c_str(),
                           report.score[seat], outcome_name(team.outcome)) +
               "  (" + terminal_text(team.agent) +
               (team.attached    ? ", attached: started by hand, no turn deadline, no sandbox)\n"
                : team.sandboxed ? ", sandboxed)\n"
                                 : ", no sandbox)\n");
        // Only a team that did not play to its end gets the two fault lines under its row.
        if (team.outcome != Outcome::played) out += fault_lines(team);
    }
    // A negative winner means a draw; otherwise the winner's full seat label is repeated.
    out += report.winner < 0 ? std::string("winner: none, a draw\n")
                             : "winner: " + team_label(report, report.winner) + "\n";
    out += check_lines(report);
    // The header's field widths equal those of the row format below, so each count sits under its
    // heading; adding a column means changing both strings.
    out +=
        text_format("\n%-24s %7s %10s %4s %7s %6s %5s %6s %7s %10s\n", "", "pickups", "deliveries",
                    "tags", "strikes", "skills", "holds", "misses", "detours", "intercepts");
    for (int seat = 0; seat < seat_count; ++seat) {
        const GameCounts& g = report.counts[seat].game;
        const BehaviourCounts& b = report.counts[seat].behaviour;
        out += text_format("%-24s %7d %10d %4d %7d %6d %5d %6d %7d %10d\n",
                           team_label(report, seat).c_str(), g.pickups, g.deliveries, g.tags,
                           g.strikes, g.skills, b.holds, b.misses, b.detours, b.intercepts);
    }
    out += think_lines(report) + drawings_lines(report);
    out += "\nreplay:      " + report.replay_path + "  (hash " + report.replay_hash + ")\n";
    // An empty html_path means no page was written; html_error gives the reason, such as a page
    // not kept in a series.
    out += report.html_path.empty()
               ? "replay page: not written: " + terminal_text(report.html_error) + "\n"
               : "replay page: " + report.html_path + "\n";
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        // Each seat's files are shown as a pattern built from out_dir and its match_id, with a
        // note when standard error was cut short.
        out += "seat " + std::to_string(seat) +
               " files: " + agent_files_pattern(report.out_dir, team.match_id) +
               (team.stderr_truncated ? "  (stderr cut short)\n" : "\n");
    }
    return out;
}

// Fields appear in the order they are written here, and every begin is closed by its end in
// nesting order. teams holds one object per seat, in seat order.
std::string summary_json(const MatchReport& report) {
    std::string out;
    JsonObject summary = begin_json_object(out);
    append_json_string(json_field(summary, "host_version"), host_version);
    append_json_uint(json_field(summary, "seed"), report.seed);
    append_json_int(json_field(summary, "ticks_played"), report.ticks_played);
    append_json_int(json_field(summary, "elapsed_ms"), report.elapsed_ms);
    append_json_ints(json_field(summary, "score"), report.score);
    append_json_winner(json_field(summary, "winner"), report.winner);
    append_json_string(json_field(summary, "replay"), report.replay_path);
    append_json_string(json_field(summary, "replay_html"), report.html_path);
    append_json_string(json_field(summary, "replay_hash"), report.replay_hash);
    JsonArray teams = begin_json_array(json_field(summary, "teams"));
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        JsonObject t = begin_json_object(json_item(teams));
        append_json_int(json_field(t, "seat"), seat);
        append_json_string(json_field(t, "agent"), team.agent);
        append_json_string(json_field(t, "match_id"), team.match_id);
        append_json_string(json_field(t, "team_name"), team.team_name);
        append_json_strings(json_field(t, "hero_names"), team.hero_names);
        append_json_string(json_field(t, "contact"), team.contact);
        append_json_string(json_field(t, "outcome"), outcome_name(team.outcome));
        append_json_string(json_field(t, "detail"), team.detail);
        append_json_int(json_field(t, "fault_tick"), team.fault_tick);
        append_json_string(json_field(t, "last_bytes"), team.last_bytes);
        // The states and commands paths are derived from out_dir and match_id rather than checked
        // on disk, so they appear even when a series removed those files.
        append_json_string(json_field(t, "states"),
                           agent_file_path(report.out_dir, team.match_id, AgentFile::states));
        append_json_string(json_field(t, "commands"),
                           agent_file_path(report.out_dir, team.match_id, AgentFile::commands));
        append_json_string(json_field(t, "stderr"), team.stderr_path);
        append_json_bool(json_field(t, "stderr_truncated"), team.stderr_truncated);
        append_json_bool(json_field(t, "sandboxed"), team.sandboxed);
        append_json_bool(json_field(t, "attached"), team.attached);
        append_json_edition(json_field(t, "checked_against"), team.checked_against);
        append_json_int(json_field(t, "differing_ticks"), team.differing_count);
        append_json_int(json_field(t, "score"), report.score[seat]);
        append_json_counts(json_field(t, "counts"), report.counts[seat]);
        append_json_think_time(json_field(t, "think_time"), team.think);
        append_json_drawings(json_field(t, "drawings"), team.drawings);
        end_json_object(t);
    }
    end_json_array(teams);
    // A from_tick below 0 marks a match played from the start, which gets no from object;
    // start_text tests the same field.
    if (report.from_tick >= 0) {
        JsonObject from = begin_json_object(json_field(summary, "from"));
        append_json_string(json_field(from, "replay_hash"), report.from_hash);
        append_json_int(json_field(from, "tick"), report.from_tick);
        end_json_object(from);
    }
    end_json_object(summary);
    return out;
}

// Used by the text header; the JSON writes seed and from as separate fields instead.
std::string start_text(const MatchReport& report) {
    std::string text = "seed " + std::to_string(report.seed);
    if (report.from_tick >= 0)
        text += " from " + report.from_hash + ":" + std::to_string(report.from_tick);
    return text;
}
