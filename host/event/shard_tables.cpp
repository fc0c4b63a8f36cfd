/*
 * Reports the shard checks as text and as JSON. The text lists only flagged files, each with its
 * counts set against the sum of the other tested files, then names the files too small to test and
 * counts the split pairs. The JSON lists every file with games with its troubled-games test.
 * Nested under each file is the outcomes test of each pairing it held, and the JSON ends with the
 * names of the files flagged by either check.
 */
#include "host/event/shard_tables.h"

#include "json/json_writer.h"
#include "text/terminal_text.h"
#include "text/text_format.h"

namespace {

std::string pentanomial_text(const Pentanomial& counts) {
    // Same order as the pairing table: index k is k half points for the first agent.
    const int64_t* p = counts.pairs;
    return text_format("%lld %lld %lld %lld %lld", static_cast<long long>(p[0]),
                       static_cast<long long>(p[1]), static_cast<long long>(p[2]),
                       static_cast<long long>(p[3]), static_cast<long long>(p[4]));
}

// pairing indexes checks.pairings, which shard_counts fills in tally order; the result reads "A -
// B".
std::string pairing_text(const ShardChecks& checks, int32_t pairing) {
    const auto& agents = checks.pairings[pairing];
    return terminal_text(agents[0]) + " - " + terminal_text(agents[1]);
}

std::string file_text(const ShardChecks& checks, uint32_t source) {
    return terminal_text(checks.files[source]);
}

// The other tested files' games, for the flagged one to be read against.
std::string games_line(const ShardChecks& checks, const ShardGames& g) {
    // Only tested files other than this one are summed, so the figures match the test's pool
    // without the file itself.
    int64_t games = 0;
    int64_t troubled = 0;
    for (const ShardGames& other : checks.games) {
        if (!other.tested || other.source == g.source) continue;
        games += other.games;
        troubled += other.troubled;
    }
    return text_format(
        "  %s: missed deadlines or faults in %lld of %lld games, %lld of %lld in "
        "the other files (adjusted p %.2g): rerun it on another machine\n",
        file_text(checks, g.source).c_str(), static_cast<long long>(g.troubled),
        static_cast<long long>(g.games), static_cast<long long>(troubled),
        static_cast<long long>(games), g.p_adjusted);
}

std::string outcomes_line(const ShardChecks& checks, const ShardOutcomes& o) {
    Pentanomial others{};
    for (const ShardOutcomes& other : checks.outcomes) {
        // Same sum for pairs, limited to this file's pairing.
        if (!other.tested || other.pairing != o.pairing || other.source == o.source) continue;
        for (int k = 0; k < 5; ++k) others.pairs[k] += other.pairs.pairs[k];
    }
    return text_format(
        "  %s: pairs of %s by the first agent's total (0 0.5 1 1.5 2) %s, %s in the other "
        "files (chi-square %.1f, %s, adjusted p %.2g): rerun it on another machine\n",
        file_text(checks, o.source).c_str(), pairing_text(checks, o.pairing).c_str(),
        pentanomial_text(o.pairs).c_str(), pentanomial_text(others).c_str(), o.test.statistic,
        o.test.exact ? "exact" : "asymptotic", o.p_adjusted);
}

// The files a check left out, by name.
std::string untested_line(const char* what, const std::string& names) {
    // With no names there is no line.
    return names.empty() ? std::string()
                         : std::string("  too few ") + what + " to test: " + names + "\n";
}

// An untested figure is written as null, not as its starting value.
void append_p(std::string& into, bool tested, double p) {
    if (tested) {
        append_json_number(into, p);
    } else {
        append_json_null(into);
    }
}

}  // namespace

std::string shard_text(const ShardChecks& checks) {
    // %zu counts the files with games, not every file the tally read.
    std::string out = text_format(
        "\nshards: %zu files, each against the others at %g %% (Holm-corrected over the files): "
        "pair outcomes by chi-square with %lld pairs or more, missed deadlines and faults "
        "one-sided with %lld games or more\n",
        checks.games.size(), 100.0 * shard_significance, static_cast<long long>(shard_min_pairs),
        static_cast<long long>(shard_min_games));
    bool any = false;
    std::string few_games;
    for (const ShardGames& g : checks.games) {
        // Only flagged files get a line; any records whether either check flagged a file.
        if (g.flagged) out += games_line(checks, g);
        any = any || g.flagged;
        // Names of the files below shard_min_games, joined with commas.
        if (!g.tested) few_games += (few_games.empty() ? "" : ", ") + file_text(checks, g.source);
    }
    std::string few_pairs;
    for (const ShardOutcomes& o : checks.outcomes) {
        if (o.flagged) out += outcomes_line(checks, o);
        any = any || o.flagged;
        // Untested outcomes are named by file and pairing, since a file can be tested for one
        // pairing and not for another.
        if (!o.tested) {
            few_pairs += (few_pairs.empty() ? "" : ", ") + file_text(checks, o.source) + " (" +
                         pairing_text(checks, o.pairing) + ")";
        }
    }
    // Printed when neither check flagged any file.
    if (!any) out += "  no file stands out\n";
    out += untested_line("pairs", few_pairs) + untested_line("games", few_games);
    // Split pairs are mentioned only when there are some, with the singular for one.
    if (checks.split_pairs > 0) {
        out += text_format("  %lld pair%s with its games in two files, in no file's test\n",
                           static_cast<long long>(checks.split_pairs),
                           checks.split_pairs == 1 ? "" : "s");
    }
    return out;
}

void write_shards_json(std::string& into, const ShardChecks& checks) {
    JsonObject shards = begin_json_object(into);
    // The test settings come first, so the p-values can be read without the source.
    append_json_number(json_field(shards, "significance"), shard_significance);
    append_json_string(json_field(shards, "correction"), "holm");
    append_json_int(json_field(shards, "min_pairs"), shard_min_pairs);
    append_json_int(json_field(shards, "min_games"), shard_min_games);
    append_json_int(json_field(shards, "split_pairs"), checks.split_pairs);
    std::vector<std::string> flagged;
    JsonArray files = begin_json_array(json_field(shards, "files"));
    for (const ShardGames& g : checks.games) {
        // A file stands out when its games test flags it or when the outcomes of any of its
        // pairings do.
        bool stands_out = g.flagged;
        JsonObject file = begin_json_object(json_item(files));
        append_json_string(json_field(file, "file"), checks.files[g.source]);
        append_json_int(json_field(file, "games"), g.games);
        append_json_int(json_field(file, "missed_or_faulted"), g.troubled);
        append_json_bool(json_field(file, "tested"), g.tested);
        append_p(json_field(file, "p"), g.tested, g.p);
        append_p(json_field(file, "p_adjusted"), g.tested, g.p_adjusted);
        append_json_bool(json_field(file, "flagged"), g.flagged);
        JsonArray outcomes = begin_json_array(json_field(file, "outcomes"));
        for (const ShardOutcomes& o : checks.outcomes) {
            // Only this file's outcomes, in pairing order.
            if (o.source != g.source) continue;
            stands_out = stands_out || o.flagged;
            JsonObject entry = begin_json_object(json_item(outcomes));
            append_json_strings(json_field(entry, "agents"), checks.pairings[o.pairing]);
            JsonArray counts = begin_json_array(json_field(entry, "pentanomial"));
            for (const int64_t pairs : o.pairs.pairs) append_json_int(json_item(counts), pairs);
            end_json_array(counts);
            append_json_bool(json_field(entry, "tested"), o.tested);
            // The statistic goes through append_p, so it is null when untested.
            append_p(json_field(entry, "chi_square"), o.tested, o.test.statistic);
            // cells and exact are written only for a tested entry.
            if (o.tested) {
                append_json_int(json_field(entry, "cells"), o.test.cells);
                append_json_bool(json_field(entry, "exact"), o.test.exact);
            }
            append_p(json_field(entry, "p"), o.tested, o.test.p);
            append_p(json_field(entry, "p_adjusted"), o.tested, o.p_adjusted);
            append_json_bool(json_field(entry, "flagged"), o.flagged);
            end_json_object(entry);
        }
        end_json_array(outcomes);
        end_json_object(file);
        // flagged names each such file once, in source order.
        if (stands_out) flagged.push_back(checks.files[g.source]);
    }
    end_json_array(files);
    append_json_strings(json_field(shards, "flagged"), flagged);
    end_json_object(shards);
}
