/*
 * Renders one pairing's totals in three ways: a text table for a person, one JSON object for
 * tools, and a one-line progress string. Each form takes the same PairingTotals and derives the
 * Elo estimate again from its pentanomial with estimate_elo. When a test is set, each form also
 * recomputes the test's current state with sprt_state, while the state at the test's stop comes in
 * through the SprtView. The text and JSON forms both end with think times, counted only over the
 * games whose results were timed. The JSON form can also carry the shard checks, written by
 * write_shards_json.
 */
#include "host/event/pairing_tables.h"

#include "host/event/score_text.h"
#include "host/event/shard_tables.h"
#include "host/match/think_report.h"
#include "json/json_writer.h"
#include "text/terminal_text.h"
#include "text/text_format.h"

namespace {

// The test's line: where it stopped and, when the games under way then moved the LLR back
// inside the bounds, that too; or the LLR of a fixed set of games.
std::string sprt_text(const Pentanomial& counts, const SprtView& view) {
    // settings is dereferenced without a check; pairing_text calls this only when view.settings is
    // not null.
    const SprtSettings& t = *view.settings;
    // This is the state over every game counted, including any that finished after the test
    // stopped.
    const SprtState now = sprt_state(counts, t);
    const std::string test =
        text_format("SPRT elo0 %g elo1 %g alpha %g beta %g: ", t.elo0, t.elo1, t.alpha, t.beta);
    // A fixed-length test has no stop, so its verdict is worded as where the LLR lies against the
    // bounds rather than as an accepted hypothesis.
    if (!view.sequential) {
        return test +
               text_format("LLR %.2f [%.2f, %.2f] as a fixed-length test of these games: %s\n",
                           now.llr, now.lower, now.upper,
                           now.verdict == SprtVerdict::inconclusive  ? "inside the bounds"
                           : now.verdict == SprtVerdict::h0_accepted ? "below the lower bound"
                                                                     : "above the upper bound");
    }
    // A sequential test that is still running shows the live state and its verdict name.
    if (!view.stopped) {
        return test + text_format("LLR %.2f [%.2f, %.2f]  %s\n", now.llr, now.lower, now.upper,
                                  sprt_verdict_name(now.verdict));
    }
    // Once the test has stopped, the line leads with the LLR, bounds and verdict reached at the
    // stop, because that verdict stands.
    const SprtState& stop = view.at_stop;
    std::string out = test + text_format("LLR %.2f [%.2f, %.2f]  %s after %lld games", stop.llr,
                                         stop.lower, stop.upper, sprt_verdict_name(stop.verdict),
                                         static_cast<long long>(view.games_at_stop));
    // When the later games changed the verdict, the live LLR is appended so both figures are seen.
    if (now.verdict != stop.verdict) {
        out += text_format(
            "; the games under way then moved the LLR to %.2f, back inside the bounds", now.llr);
    }
    return out + "\n";
}

// As wide as the table's column of agents.
constexpr int agent_width = 40;

// How long each agent took to answer, over the games whose results say.
std::string think_text(const PairingTotals& totals) {
    // No rows means no games, so there is nothing to time.
    if (totals.rows.empty()) return "";
    // There are rows here, but no result carried times.
    if (totals.timed_games == 0)
        return "think time: not in these results (written before the host timed the agents)\n";
    // When only some games were timed, the title says how many, e.g. "think time (ms) of 30 of the
    // 40 games", so the figures are not read as covering every game.
    const std::string title = totals.timed_games == totals.games
                                  ? std::string("think time (ms)")
                                  : text_format("think time (ms) of %lld of the %lld games",
                                                static_cast<long long>(totals.timed_games),
                                                static_cast<long long>(totals.games));
    // The headings and rows share agent_width, so they line up with the 40-wide agent column of
    // the main table.
    std::string out = think_time_heads(title, agent_width);
    for (const PairingRow& row : totals.rows)
        out += think_time_row(terminal_text(row.agent), agent_width, row.think);
    return out;
}

// Each agent's think time over the timed games, or null when no game was timed.
void append_think_json(std::string& out, const PairingTotals& totals) {
    // JSON null rather than an empty array, so a reader can tell untimed results from timed ones.
    if (totals.timed_games == 0) {
        append_json_null(out);
        return;
    }
    JsonArray agents = begin_json_array(out);
    for (const PairingRow& row : totals.rows) {
        JsonObject agent = begin_json_object(json_item(agents));
        append_json_string(json_field(agent, "agent"), row.agent);
        // Each agent's "games" is the series' timed_games, the same for both agents, because each
        // timed game records both seats.
        append_json_int(json_field(agent, "games"), totals.timed_games);
        add_think_time_fields(agent, row.think);
        end_json_object(agent);
    }
    end_json_array(agents);
}

}  // namespace

// The 40-wide agent column in the format matches agent_width, which the think-time table uses too.
// Rows print in their stored order, the agent under test first.
std::string pairing_text(const PairingTotals& totals, const SprtView& sprt) {
    std::string out = text_format(
        "\n%lld game%s\n%-40s %4s %5s %6s %6s %6s\n", static_cast<long long>(totals.games),
        totals.games == 1 ? "" : "s", "agent", "wins", "draws", "losses", "points", "score");
    // Labels pass through terminal_text before padding, so the padding is measured on the text as
    // it will print.
    for (const PairingRow& row : totals.rows) {
        out += text_format("%-40s", terminal_text(row.agent).c_str()) +
               text_format(" %4lld %5lld %6lld %6.1f %6lld\n", static_cast<long long>(row.wins),
                           static_cast<long long>(row.draws), static_cast<long long>(row.losses),
                           row.points, static_cast<long long>(row.score));
    }
    // pairs[k] counts the pairs in which the agent under test totalled k half points, so index 3
    // (a win and a draw) prints under 1.5.
    const int64_t* p = totals.pentanomial.pairs;
    out += text_format("pairs by the first agent's total (0 0.5 1 1.5 2): %lld %lld %lld %lld %lld",
                       static_cast<long long>(p[0]), static_cast<long long>(p[1]),
                       static_cast<long long>(p[2]), static_cast<long long>(p[3]),
                       static_cast<long long>(p[4]));
    // Games whose deal lacks its other seat show only in the rows; the note is left off when there
    // are none.
    out += totals.unpaired == 0 ? "\n"
           : totals.unpaired == 1
               ? "  (1 game unpaired)\n"
               : text_format("  (%lld games unpaired)\n", static_cast<long long>(totals.unpaired));
    // The estimate needs at least one complete pair; e.g. three games of one deal, all in the same
    // seat, give none.
    const EloEstimate e = estimate_elo(totals.pentanomial);
    // Without a pair, both the Elo line and the SPRT line are skipped, but think times still
    // follow.
    if (e.pairs == 0) return out + "no pair played yet: no estimate\n" + think_text(totals);
    // rows[0] is the agent under test and rows[1] its opponent; pairing_totals gives either no
    // rows or these two. Bounds off the scale print through elo_text as "+inf", "-inf" or "?".
    out += "Elo of " + terminal_text(totals.rows[0].agent) + " over " +
           terminal_text(totals.rows[1].agent) + ": " + elo_text(e.elo) + "  95 % [" +
           elo_text(e.elo_low) + ", " + elo_text(e.elo_high) + "]" +
           text_format("  LOS %.1f %%\n", 100.0 * e.los);
    // The SPRT line comes only after an estimate, so a series with no pair yet shows no LLR.
    if (sprt.settings != nullptr) out += sprt_text(totals.pentanomial, sprt);
    return out + think_text(totals);
}

// Fields are written in a fixed order: games, think_time, table, pentanomial, unpaired, estimate,
// sprt, then shards. A missing statistic is written as null rather than left out, except the stop
// fields and shards.
std::string pairing_json(const PairingTotals& totals, const SprtView& sprt,
                         const std::vector<std::string>& game_summaries,
                         const ShardChecks* shards) {
    std::string out;
    JsonObject series = begin_json_object(out);
    JsonArray summaries = begin_json_array(json_field(series, "games"));
    // Each summary is already JSON text and is appended as it stands, not quoted as a string.
    for (const std::string& summary : game_summaries) json_item(summaries) += summary;
    end_json_array(summaries);
    append_think_json(json_field(series, "think_time"), totals);
    JsonArray table = begin_json_array(json_field(series, "table"));
    for (const PairingRow& row : totals.rows) {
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
    // Five counts; index k holds the pairs worth k half points to the agent under test.
    for (const int64_t pairs : totals.pentanomial.pairs)
        append_json_int(json_item(pentanomial), pairs);
    end_json_array(pentanomial);
    append_json_int(json_field(series, "unpaired"), totals.unpaired);
    const EloEstimate e = estimate_elo(totals.pentanomial);
    // The estimate is null when no pair has been played, matching the text table's "no estimate".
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
        // Recomputed over every counted game, so "llr" can differ from "llr_at_stop" when games
        // finished after the stop.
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
        // The stop fields appear only for a stopped test; a fixed-length test or one still running
        // omits them.
        if (sprt.stopped) {
            append_json_int(json_field(test, "games_at_stop"), sprt.games_at_stop);
            append_json_number(json_field(test, "llr_at_stop"), sprt.at_stop.llr);
        }
        append_json_string(json_field(test, "verdict"),
                           sprt_verdict_name(sprt.stopped ? sprt.at_stop.verdict : s.verdict));
        end_json_object(test);
    }
    // The key is left out entirely when no shard checks are given.
    if (shards != nullptr) write_shards_json(json_field(series, "shards"), *shards);
    end_json_object(series);
    return out;
}

// Each part is added only once its figures exist: the game count always, the points once there are
// rows, Elo once a pair is complete, and the LLR when a test is set, e.g. "[12/100 games] A 7.0 -
// 5.0  Elo ...".
std::string pairing_progress(const PairingTotals& totals, int planned, const SprtSettings* sprt) {
    std::string out = text_format("[%lld/%d games]", static_cast<long long>(totals.games), planned);
    if (totals.rows.empty()) return out;
    // Only the first agent's label is shown; the two figures are its points and then its
    // opponent's.
    out += text_format(" %s %.1f - %.1f", terminal_text(totals.rows[0].agent).c_str(),
                       totals.rows[0].points, totals.rows[1].points);
    const EloEstimate e = estimate_elo(totals.pentanomial);
    // Without a complete pair there is no Elo, and the LLR is skipped too.
    if (e.pairs == 0) return out;
    out +=
        "  Elo " + elo_text(e.elo) + " [" + elo_text(e.elo_low) + ", " + elo_text(e.elo_high) + "]";
    if (sprt != nullptr) {
        const SprtState s = sprt_state(totals.pentanomial, *sprt);
        out += text_format("  LLR %.2f [%.2f, %.2f]", s.llr, s.lower, s.upper);
    }
    return out;
}
