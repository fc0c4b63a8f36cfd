#include "host/match/summary.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "host/match/agent_files.h"
#include "host/match/report_json.h"
#include "json/json_writer.h"
#include "text/terminal_text.h"

namespace {

// "seat 0 myteam", or with the organiser's name "seat 0 homing (myteam)". Names come from
// agents and command lines: they are printed escaped.
std::string team_label(const MatchReport& report, int seat) {
    const TeamReport& team = report.teams[seat];
    const std::string registered = team.registered ? terminal_text(team.team_name) : "(no team)";
    return "seat " + std::to_string(seat) + " " +
           (team.label.empty() ? registered : terminal_text(team.label) + " (" + registered + ")");
}

std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The seats whose commands were checked against an edition, and every tick that differed: a
// difference is a fault of the game, not noise.
std::string check_lines(const MatchReport& report) {
    std::string checked;
    bool differs = false;
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        if (!team.checked_against) continue;
        checked += (checked.empty() ? "" : ", ") +
                   format("seat %d %s", seat, edition_name(*team.checked_against));
        differs = differs || team.differing_count > 0;
    }
    if (checked.empty()) return "";
    std::string out = "commands checked: " + checked + (differs ? "\n" : ", no tick differs\n");
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        if (team.differing_count == 0) continue;
        out += format("seat %d: %d tick%s from the %s edition (first at tick %d)\n", seat,
                      team.differing_count, team.differing_count == 1 ? " differs" : "s differ",
                      edition_name(*team.checked_against),
                      team.first_differing_ticks.empty() ? -1 : team.first_differing_ticks[0]);
    }
    return out;
}

}  // namespace

std::string summary_text(const MatchReport& report) {
    std::string out = std::string(host_version) + "  seed " + std::to_string(report.seed) +
                      format("  %d ticks  %.1f s\n", report.ticks_played,
                             static_cast<double>(report.elapsed_ms) / 1000.0);
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        out += format("%-24s score %d  %s", team_label(report, seat).c_str(), report.score[seat],
                      outcome_name(team.outcome)) +
               "  (" + terminal_text(team.agent) +
               (team.sandboxed ? ", sandboxed)\n" : ", no sandbox)\n");
        if (team.outcome != Outcome::played) {
            const std::string when =
                team.fault_tick < 0 ? "before play" : "at tick " + std::to_string(team.fault_tick);
            out +=
                format("    fault %s: %s\n    last bytes received: %s\n", when.c_str(),
                       terminal_text(team.detail).c_str(),
                       team.last_bytes.empty() ? "(none)" : terminal_text(team.last_bytes).c_str());
        }
    }
    out += report.winner < 0 ? std::string("winner: none, a draw\n")
                             : "winner: " + team_label(report, report.winner) + "\n";
    out += check_lines(report);
    out += format("\n%-24s %7s %10s %4s %7s %6s %5s %6s %7s %10s\n", "", "pickups", "deliveries",
                  "tags", "strikes", "skills", "holds", "misses", "detours", "intercepts");
    for (int seat = 0; seat < seat_count; ++seat) {
        const GameCounts& g = report.counts[seat].game;
        const BehaviourCounts& b = report.counts[seat].behaviour;
        out += format("%-24s %7d %10d %4d %7d %6d %5d %6d %7d %10d\n",
                      team_label(report, seat).c_str(), g.pickups, g.deliveries, g.tags, g.strikes,
                      g.skills, b.holds, b.misses, b.detours, b.intercepts);
    }
    out += "\nreplay:      " + report.replay_path + "  (hash " + report.replay_hash + ")\n";
    out += report.html_path.empty() ? "replay page: not written: " + report.html_error + "\n"
                                    : "replay page: " + report.html_path + "\n";
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        out += "seat " + std::to_string(seat) +
               " files: " + agent_files_pattern(report.out_dir, team.match_id) +
               (team.stderr_truncated ? "  (stderr cut short)\n" : "\n");
    }
    return out;
}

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
        append_json_string(json_field(t, "states"),
                           agent_file_path(report.out_dir, team.match_id, AgentFile::states));
        append_json_string(json_field(t, "commands"),
                           agent_file_path(report.out_dir, team.match_id, AgentFile::commands));
        append_json_string(json_field(t, "stderr"), team.stderr_path);
        append_json_bool(json_field(t, "stderr_truncated"), team.stderr_truncated);
        append_json_bool(json_field(t, "sandboxed"), team.sandboxed);
        append_json_edition(json_field(t, "checked_against"), team.checked_against);
        append_json_int(json_field(t, "differing_ticks"), team.differing_count);
        append_json_int(json_field(t, "score"), report.score[seat]);
        append_json_counts(json_field(t, "counts"), report.counts[seat]);
        end_json_object(t);
    }
    end_json_array(teams);
    end_json_object(summary);
    return out;
}

namespace {

std::string elo_text(double elo) {
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    return format("%+.1f", elo);
}

// The test's line: where it stopped and, when the games under way then moved the LLR back
// inside the bounds, that too; or the LLR of a fixed set of games.
std::string sprt_text(const Pentanomial& counts, const SprtView& view) {
    const SprtSettings& t = *view.settings;
    const SprtState now = sprt_state(counts, t);
    const std::string test =
        format("SPRT elo0 %g elo1 %g alpha %g beta %g: ", t.elo0, t.elo1, t.alpha, t.beta);
    if (!view.sequential) {
        return test + format("LLR %.2f [%.2f, %.2f] as a fixed-length test of these games: %s\n",
                             now.llr, now.lower, now.upper,
                             now.verdict == SprtVerdict::inconclusive  ? "inside the bounds"
                             : now.verdict == SprtVerdict::h0_accepted ? "below the lower bound"
                                                                       : "above the upper bound");
    }
    if (!view.stopped) {
        return test + format("LLR %.2f [%.2f, %.2f]  %s\n", now.llr, now.lower, now.upper,
                             sprt_verdict_name(now.verdict));
    }
    const SprtState& stop = view.at_stop;
    std::string out = test + format("LLR %.2f [%.2f, %.2f]  %s after %lld games", stop.llr,
                                    stop.lower, stop.upper, sprt_verdict_name(stop.verdict),
                                    static_cast<long long>(view.games_at_stop));
    if (now.verdict != stop.verdict) {
        out += format("; the games under way then moved the LLR to %.2f, back inside the bounds",
                      now.llr);
    }
    return out + "\n";
}

}  // namespace

std::string series_text(const SeriesTotals& totals, const SprtView& sprt) {
    std::string out =
        format("\n%lld game%s\n%-40s %4s %5s %6s %6s %6s\n", static_cast<long long>(totals.games),
               totals.games == 1 ? "" : "s", "agent", "wins", "draws", "losses", "points", "score");
    for (const SeriesRow& row : totals.rows) {
        out += format("%-40s", terminal_text(row.agent).c_str()) +
               format(" %4lld %5lld %6lld %6.1f %6lld\n", static_cast<long long>(row.wins),
                      static_cast<long long>(row.draws), static_cast<long long>(row.losses),
                      row.points, static_cast<long long>(row.score));
    }
    const int64_t* p = totals.pentanomial.pairs;
    out += format("pairs by the first agent's total (0 0.5 1 1.5 2): %lld %lld %lld %lld %lld",
                  static_cast<long long>(p[0]), static_cast<long long>(p[1]),
                  static_cast<long long>(p[2]), static_cast<long long>(p[3]),
                  static_cast<long long>(p[4]));
    out += totals.unpaired == 0 ? "\n"
           : totals.unpaired == 1
               ? "  (1 game unpaired)\n"
               : format("  (%lld games unpaired)\n", static_cast<long long>(totals.unpaired));
    const SeriesEstimate e = estimate_series(totals.pentanomial);
    if (e.pairs == 0) return out + "no pair played yet: no estimate\n";
    out += "Elo of " + terminal_text(totals.rows[0].agent) + " over " +
           terminal_text(totals.rows[1].agent) + ": " + elo_text(e.elo) + "  95 % [" +
           elo_text(e.elo_low) + ", " + elo_text(e.elo_high) + "]" +
           format("  LOS %.1f %%\n", 100.0 * e.los);
    if (sprt.settings != nullptr) out += sprt_text(totals.pentanomial, sprt);
    return out;
}

std::string series_json(const SeriesTotals& totals, const SprtView& sprt,
                        const std::vector<MatchReport>& reports) {
    std::string out;
    JsonObject series = begin_json_object(out);
    JsonArray summaries = begin_json_array(json_field(series, "games"));
    for (const MatchReport& report : reports) json_item(summaries) += summary_json(report);
    end_json_array(summaries);
    JsonArray table = begin_json_array(json_field(series, "table"));
    for (const SeriesRow& row : totals.rows) {
        JsonObject r = begin_json_object(json_item(table));
        append_json_string(json_field(r, "agent"), row.agent);
        append_json_int(json_field(r, "wins"), row.wins);
        append_json_int(json_field(r, "draws"), row.draws);
        append_json_int(json_field(r, "losses"), row.losses);
        append_json_int(json_field(r, "score"), row.score);
        append_json_number(json_field(r, "points"), row.points);
        end_json_object(r);
    }
    end_json_array(table);
    JsonArray pentanomial = begin_json_array(json_field(series, "pentanomial"));
    for (const int64_t pairs : totals.pentanomial.pairs)
        append_json_int(json_item(pentanomial), pairs);
    end_json_array(pentanomial);
    append_json_int(json_field(series, "unpaired"), totals.unpaired);
    const SeriesEstimate e = estimate_series(totals.pentanomial);
    if (e.pairs == 0) {
        append_json_null(json_field(series, "estimate"));
    } else {  // an interval bound that leaves the scale is null
        JsonObject estimate = begin_json_object(json_field(series, "estimate"));
        append_json_int(json_field(estimate, "pairs"), e.pairs);
        append_json_number(json_field(estimate, "score"), e.score);
        append_json_number(json_field(estimate, "elo"), e.elo);
        append_json_number(json_field(estimate, "elo_low"), e.elo_low);
        append_json_number(json_field(estimate, "elo_high"), e.elo_high);
        append_json_number(json_field(estimate, "los"), e.los);
        end_json_object(estimate);
    }
    if (sprt.settings == nullptr) {
        append_json_null(json_field(series, "sprt"));
    } else {
        // "verdict" is the one reached where the test stopped; "llr" counts every game.
        const SprtSettings& t = *sprt.settings;
        const SprtState s = sprt_state(totals.pentanomial, t);
        JsonObject test = begin_json_object(json_field(series, "sprt"));
        append_json_number(json_field(test, "elo0"), t.elo0);
        append_json_number(json_field(test, "elo1"), t.elo1);
        append_json_number(json_field(test, "alpha"), t.alpha);
        append_json_number(json_field(test, "beta"), t.beta);
        append_json_bool(json_field(test, "sequential"), sprt.sequential);
        append_json_number(json_field(test, "llr"), s.llr);
        append_json_number(json_field(test, "lower"), s.lower);
        append_json_number(json_field(test, "upper"), s.upper);
        if (sprt.stopped) {
            append_json_int(json_field(test, "games_at_stop"), sprt.games_at_stop);
            append_json_number(json_field(test, "llr_at_stop"), sprt.at_stop.llr);
        }
        append_json_string(json_field(test, "verdict"),
                           sprt_verdict_name(sprt.stopped ? sprt.at_stop.verdict : s.verdict));
        end_json_object(test);
    }
    end_json_object(series);
    return out;
}

std::string series_progress(const SeriesTotals& totals, int planned, const SprtSettings* sprt) {
    std::string out = format("[%lld/%d games]", static_cast<long long>(totals.games), planned);
    if (totals.rows.empty()) return out;
    out += format(" %s %.1f - %.1f", terminal_text(totals.rows[0].agent).c_str(),
                  totals.rows[0].points, totals.rows[1].points);
    const SeriesEstimate e = estimate_series(totals.pentanomial);
    if (e.pairs == 0) return out;
    out +=
        "  Elo " + elo_text(e.elo) + " [" + elo_text(e.elo_low) + ", " + elo_text(e.elo_high) + "]";
    if (sprt != nullptr) {
        const SprtState s = sprt_state(totals.pentanomial, *sprt);
        out += format("  LLR %.2f [%.2f, %.2f]", s.llr, s.lower, s.upper);
    }
    return out;
}
