#include "host/match/summary.h"

#include <cstdarg>
#include <cstdio>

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

}  // namespace

std::string summary_text(const MatchReport& report) {
    std::string out = std::string(host_version) + "  seed " + std::to_string(report.seed) +
                      format("  %d ticks  %.1f s\n", report.ticks_played,
                             static_cast<double>(report.elapsed_ms) / 1000.0);
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        out += format("%-24s score %d  %s", team_label(report, seat).c_str(), report.score[seat],
                      outcome_name(team.outcome)) +
               "  (" + team.agent + ")\n";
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
        out += ",\"score\":" + std::to_string(report.score[seat]);
        out += ",\"counts\":";
        append_json_counts(out, report.counts[seat]);
        out += '}';
    }
    out += "]}";
    return out;
}

std::vector<SeriesRow> series_table(const std::vector<MatchReport>& games) {
    std::vector<SeriesRow> rows;
    for (const MatchReport& game : games) {
        for (int seat = 0; seat < seat_count; ++seat) {
            const std::string& agent = game.teams[seat].agent;
            SeriesRow* row = nullptr;
            for (SeriesRow& r : rows) row = r.agent == agent ? &r : row;
            if (row == nullptr) {
                rows.push_back(SeriesRow{agent, 0, 0, 0, 0});
                row = &rows.back();
            }
            row->score += game.score[seat];
            if (game.winner < 0) {
                ++row->draws;
            } else if (game.winner == seat) {
                ++row->wins;
            } else {
                ++row->losses;
            }
        }
    }
    return rows;
}

std::string series_text(const std::vector<MatchReport>& games) {
    std::string out = format("\n%d games\n%-48s %4s %5s %6s %5s\n", static_cast<int>(games.size()),
                             "agent", "wins", "draws", "losses", "score");
    for (const SeriesRow& row : series_table(games)) {
        out += format("%-48s %4d %5d %6d %5d\n", row.agent.c_str(), row.wins, row.draws, row.losses,
                      row.score);
    }
    return out;
}

std::string series_json(const std::vector<MatchReport>& games) {
    std::string out = "{\"games\":[";
    for (size_t i = 0; i < games.size(); ++i) {
        if (i > 0) out += ',';
        out += summary_json(games[i]);
    }
    out += "],\"table\":[";
    bool first = true;
    for (const SeriesRow& row : series_table(games)) {
        if (!first) out += ',';
        first = false;
        out += "{\"agent\":";
        append_json_string(out, row.agent);
        out += ",\"wins\":" + std::to_string(row.wins) + ",\"draws\":" + std::to_string(row.draws) +
               ",\"losses\":" + std::to_string(row.losses) +
               ",\"score\":" + std::to_string(row.score) + "}";
    }
    out += "]}";
    return out;
}
