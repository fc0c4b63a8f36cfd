#include "host/match/summary.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <tuple>

#include "host/match/replay_writer.h"
#include "json/json_writer.h"

namespace {

// Team names come from the agents: no control character of theirs reaches the terminal.
std::string printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

std::string team_label(const MatchReport& report, int seat) {
    const TeamReport& team = report.teams[seat];
    return "seat " + std::to_string(seat) + " " +
           (team.registered ? printable(team.team_name) : "(no team)");
}

std::string agent_file(const TeamReport& team, const char* extension) {
    return team.stderr_path.substr(0, team.stderr_path.size() - 7) + extension;  // swaps ".stderr"
}

std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

void append_field(std::string& out, const char* key, const std::string& text) {
    out += ',';
    append_json_key(out, key);
    append_json_string(out, text);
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
               "  (" + team.agent + (team.sandboxed ? ", sandboxed)\n" : ", no sandbox)\n");
        if (team.outcome != Outcome::played) {
            const std::string when =
                team.fault_tick < 0 ? "before play" : "at tick " + std::to_string(team.fault_tick);
            out += format("    fault %s: %s\n    last bytes received: %s\n", when.c_str(),
                          team.detail.c_str(),
                          team.last_bytes.empty() ? "(none)" : team.last_bytes.c_str());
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
        out += "seat " + std::to_string(seat) + " files: " + agent_file(team, "") +
               ".{states,commands,stderr}" +
               (team.stderr_truncated ? "  (stderr cut short)\n" : "\n");
    }
    return out;
}

std::string summary_json(const MatchReport& report) {
    std::string out = "{\"host_version\":";
    append_json_string(out, host_version);
    out += ",\"seed\":" + std::to_string(report.seed);
    out += ",\"ticks_played\":" + std::to_string(report.ticks_played);
    out += ",\"elapsed_ms\":" + std::to_string(report.elapsed_ms);
    out += ",\"score\":[" + std::to_string(report.score[0]) + "," +
           std::to_string(report.score[1]) + "]";
    out +=
        ",\"winner\":" + (report.winner < 0 ? std::string("null") : std::to_string(report.winner));
    append_field(out, "replay", report.replay_path);
    append_field(out, "replay_html", report.html_path);
    append_field(out, "replay_hash", report.replay_hash);
    out += ",\"teams\":[";
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        if (seat > 0) out += ',';
        out += "{\"seat\":" + std::to_string(seat);
        append_field(out, "agent", team.agent);
        append_field(out, "match_id", team.match_id);
        append_field(out, "team_name", team.team_name);
        out += ",\"hero_names\":[";
        for (int i = 0; i < hero_count; ++i) {
            if (i > 0) out += ',';
            append_json_string(out, team.hero_names[i]);
        }
        out += "]";
        append_field(out, "contact", team.contact);
        append_field(out, "outcome", outcome_name(team.outcome));
        append_field(out, "detail", team.detail);
        out += ",\"fault_tick\":" + std::to_string(team.fault_tick);
        append_field(out, "last_bytes", team.last_bytes);
        append_field(out, "states", agent_file(team, ".states"));
        append_field(out, "commands", agent_file(team, ".commands"));
        append_field(out, "stderr", team.stderr_path);
        out += ",\"stderr_truncated\":";
        append_json_bool(out, team.stderr_truncated);
        out += ",\"sandboxed\":";
        append_json_bool(out, team.sandboxed);
        out += ",\"checked_against\":";
        if (team.checked_against) {
            append_json_string(out, edition_name(*team.checked_against));
        } else {
            out += "null";
        }
        out += ",\"differing_ticks\":" + std::to_string(team.differing_count);
        out += ",\"score\":" + std::to_string(report.score[seat]);
        out += ",\"counts\":";
        append_json_counts(out, report.counts[seat]);
        out += '}';
    }
    out += "]}";
    return out;
}

namespace {

// A win is 2 half points, a draw 1: a pair's total for the agent under test is 0 to 4 of them.
int half_points(const GameResult& game, int seat) {
    const int other = game.score[1 - seat];
    return game.score[seat] > other ? 2 : game.score[seat] == other ? 1 : 0;
}

std::string elo_text(double elo) {
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    return format("%+.1f", elo);
}

void append_sprt_settings(std::string& out, const SprtSettings& sprt) {
    out += "{\"elo0\":";
    append_json_number(out, sprt.elo0);
    out += ",\"elo1\":";
    append_json_number(out, sprt.elo1);
    out += ",\"alpha\":";
    append_json_number(out, sprt.alpha);
    out += ",\"beta\":";
    append_json_number(out, sprt.beta);
}

}  // namespace

SeriesTotals series_totals(const std::vector<GameResult>& games) {
    SeriesTotals totals{};
    if (games.empty()) return totals;
    const GameResult& first = games[0];
    const std::string under = first.labels[first.agent0_seat];
    totals.rows.push_back(SeriesRow{under, 0, 0, 0, 0, 0});
    totals.rows.push_back(SeriesRow{first.labels[1 - first.agent0_seat], 0, 0, 0, 0, 0});
    // The same seed, length and pace with the agent under test in seat 0, and in seat 1.
    using Key = std::tuple<uint64_t, int32_t, int32_t>;
    std::map<Key, std::array<int, seat_count>> halves;
    for (const GameResult& game : games) {
        const int under_seat = game.labels[0] == under ? 0 : 1;
        for (int seat = 0; seat < seat_count; ++seat) {
            SeriesRow& row = totals.rows[seat == under_seat ? 0 : 1];
            const int half = half_points(game, seat);
            row.wins += half == 2 ? 1 : 0;
            row.draws += half == 1 ? 1 : 0;
            row.losses += half == 0 ? 1 : 0;
            row.score += game.score[seat];
            row.points += half / 2.0;
        }
        auto [at, fresh] = halves.try_emplace(Key{game.seed, game.ticks, game.turn_ms},
                                              std::array<int, seat_count>{-1, -1});
        if (at->second[under_seat] < 0) at->second[under_seat] = half_points(game, under_seat);
    }
    int paired_games = 0;
    for (const auto& [key, pair] : halves) {
        if (pair[0] < 0 || pair[1] < 0) continue;
        ++totals.pentanomial.pairs[pair[0] + pair[1]];
        paired_games += 2;
    }
    totals.unpaired = static_cast<int>(games.size()) - paired_games;
    return totals;
}

std::string series_text(const std::vector<GameResult>& games, const SprtSettings* sprt) {
    const SeriesTotals totals = series_totals(games);
    std::string out =
        format("\n%d game%s\n%-40s %4s %5s %6s %6s %6s\n", static_cast<int>(games.size()),
               games.size() == 1 ? "" : "s", "agent", "wins", "draws", "losses", "points", "score");
    for (const SeriesRow& row : totals.rows) {
        out += printable(format("%-40s", row.agent.c_str())) +
               format(" %4d %5d %6d %6.1f %6lld\n", row.wins, row.draws, row.losses, row.points,
                      static_cast<long long>(row.score));
    }
    const int64_t* p = totals.pentanomial.pairs;
    out += format("pairs by the first agent's total (0 0.5 1 1.5 2): %lld %lld %lld %lld %lld",
                  static_cast<long long>(p[0]), static_cast<long long>(p[1]),
                  static_cast<long long>(p[2]), static_cast<long long>(p[3]),
                  static_cast<long long>(p[4]));
    out += totals.unpaired == 0   ? "\n"
           : totals.unpaired == 1 ? "  (1 game unpaired)\n"
                                  : format("  (%d games unpaired)\n", totals.unpaired);
    const SeriesEstimate e = estimate_series(totals.pentanomial);
    if (e.pairs == 0) return out + "no pair played yet: no estimate\n";
    out += "Elo of " + printable(totals.rows[0].agent) + " over " +
           printable(totals.rows[1].agent) + ": " + elo_text(e.elo) + "  95 % [" +
           elo_text(e.elo_low) + ", " + elo_text(e.elo_high) + "]" +
           format("  LOS %.1f %%\n", 100.0 * e.los);
    if (sprt != nullptr) {
        const SprtState s = sprt_state(totals.pentanomial, *sprt);
        out += format("SPRT elo0 %g elo1 %g alpha %g beta %g: LLR %.2f [%.2f, %.2f]  %s\n",
                      sprt->elo0, sprt->elo1, sprt->alpha, sprt->beta, s.llr, s.lower, s.upper,
                      sprt_verdict_name(s.verdict));
    }
    return out;
}

std::string series_json(const std::vector<GameResult>& games, const SprtSettings* sprt,
                        const std::vector<MatchReport>& reports) {
    const SeriesTotals totals = series_totals(games);
    std::string out = "{\"games\":[";
    for (size_t i = 0; i < reports.size(); ++i) {
        if (i > 0) out += ',';
        out += summary_json(reports[i]);
    }
    out += "],\"table\":[";
    for (size_t i = 0; i < totals.rows.size(); ++i) {
        const SeriesRow& row = totals.rows[i];
        if (i > 0) out += ',';
        out += "{\"agent\":";
        append_json_string(out, row.agent);
        out += ",\"wins\":" + std::to_string(row.wins) + ",\"draws\":" + std::to_string(row.draws) +
               ",\"losses\":" + std::to_string(row.losses) +
               ",\"score\":" + std::to_string(row.score) + ",\"points\":";
        append_json_number(out, row.points);
        out += '}';
    }
    out += "],\"pentanomial\":[";
    for (int k = 0; k < 5; ++k) {
        if (k > 0) out += ',';
        append_json_int(out, totals.pentanomial.pairs[k]);
    }
    out += "],\"unpaired\":" + std::to_string(totals.unpaired) + ",\"estimate\":";
    const SeriesEstimate e = estimate_series(totals.pentanomial);
    if (e.pairs == 0) {
        out += "null";
    } else {  // an interval bound that leaves the scale is null
        out += "{\"pairs\":" + std::to_string(e.pairs) + ",\"score\":";
        append_json_number(out, e.score);
        out += ",\"elo\":";
        append_json_number(out, e.elo);
        out += ",\"elo_low\":";
        append_json_number(out, e.elo_low);
        out += ",\"elo_high\":";
        append_json_number(out, e.elo_high);
        out += ",\"los\":";
        append_json_number(out, e.los);
        out += '}';
    }
    out += ",\"sprt\":";
    if (sprt == nullptr) {
        out += "null";
    } else {
        const SprtState s = sprt_state(totals.pentanomial, *sprt);
        append_sprt_settings(out, *sprt);
        out += ",\"llr\":";
        append_json_number(out, s.llr);
        out += ",\"lower\":";
        append_json_number(out, s.lower);
        out += ",\"upper\":";
        append_json_number(out, s.upper);
        append_field(out, "verdict", sprt_verdict_name(s.verdict));
        out += '}';
    }
    out += '}';
    return out;
}

std::string series_progress(const std::vector<GameResult>& games, int planned,
                            const SprtSettings* sprt) {
    const SeriesTotals totals = series_totals(games);
    std::string out = format("[%d/%d games]", static_cast<int>(games.size()), planned);
    if (totals.rows.empty()) return out;
    out += format(" %s %.1f - %.1f", printable(totals.rows[0].agent).c_str(), totals.rows[0].points,
                  totals.rows[1].points);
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
