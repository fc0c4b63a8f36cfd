/*
 * Renders an event's results as terminal text and as one JSON object. The text is a line of
 * counts, then a crosstable built by searching the pairings for each cell, then a rating list in
 * descending order with the LOS to the next agent, then each agent's think times summed over its
 * pairings. event_ratings fits the ratings from each pairing's first row, and both outputs call
 * it; a failed fit becomes a one-line reason in the text and a null with a problems entry in the
 * JSON. The text passes labels and the note through terminal_text, while the JSON writes them as
 * they are.
 */
#include "host/event/event_tables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "host/event/rating_text.h"
#include "host/event/score_text.h"
#include "host/event/shard_tables.h"
#include "host/match/think_report.h"
#include "json/json_writer.h"
#include "text/terminal_text.h"
#include "text/text_format.h"

namespace {

// What `agent` scored against `opponent`, when they played: its row of their pairing.
const PairingRow* row_of(const EventResults& event, int32_t agent, int32_t opponent) {
    // Linear search where the first match wins, and pairings with no rows are skipped so they read
    // as unplayed. rows[0] is first's view and rows[1] second's, so the row is picked by the side
    // the agent sits on.
    for (const EventPairingResult& p : event.pairings) {
        if (p.totals.rows.empty()) continue;
        if (p.first == agent && p.second == opponent) return &p.totals.rows[0];
        if (p.second == agent && p.first == opponent) return &p.totals.rows[1];
    }
    return nullptr;
}

// The agents best first: finite ratings by value, then those above every one, then below.
std::vector<int32_t> rating_order(const Ratings& ratings) {
    std::vector<int32_t> order(ratings.agents.size());
    std::iota(order.begin(), order.end(), 0);
    const auto key = [&](int32_t k) {
        const double elo = ratings.agents[k].elo;
        // NaN has no order and would break the comparison the sort needs, so it takes the lowest
        // key and sorts last, level with any -inf. stable_sort keeps equal keys in index order.
        return std::isnan(elo) ? -HUGE_VAL : elo;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return key(a) > key(b); });
    return order;
}

std::string padded(const std::string& text, size_t width) {
    // Neither helper truncates: text at or over the width comes back whole and pushes the later
    // columns right. Widths count bytes, not screen columns.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string right_aligned(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string crosstable_text(const EventResults& event) {
    const int32_t n = static_cast<int32_t>(event.labels.size());
    std::string out =
        "crosstable: points / games and score of the row against the column\n" + padded("", 28);
    for (int32_t column = 0; column < n; ++column)
        out += right_aligned(std::to_string(column + 1), 16);
    out += "\n";
    for (int32_t row = 0; row < n; ++row) {
        out += right_aligned(std::to_string(row + 1), 2) + " " +
               padded(terminal_text(event.labels[row]), 25);
        for (int32_t column = 0; column < n; ++column) {
            // The diagonal never looks up a row and prints '.'; a pair of agents with no pairing,
            // or a pairing whose row has no wins, draws or losses, prints '-'.
            const PairingRow* r = row == column ? nullptr : row_of(event, row, column);
            const int64_t games = r == nullptr ? 0 : r->wins + r->draws + r->losses;
            if (games == 0) {
                out += right_aligned(row == column ? "." : "-", 16);
                continue;
            }
            // With 3.5 points over 5 games the cell reads "3.5/5 70.0%", right-aligned in 16
            // columns.
            out += right_aligned(text_format("%.1f/", r->points) + std::to_string(games) +
                                     text_format(" %.1f%%", 100.0 * r->points / games),
                                 16);
        }
        out += "\n";
    }
    std::string pairs;
    for (const EventPairingResult& p : event.pairings) {
        // Each pairing adds "label - label N", where N is the pentanomial_pairs count of its
        // totals, in the pairings' stored order.
        pairs += (pairs.empty() ? "" : ", ") + terminal_text(event.labels[p.first]) + " - " +
                 terminal_text(event.labels[p.second]) + " " +
                 std::to_string(pentanomial_pairs(p.totals.pentanomial));
    }
    return out + "pairs: " + pairs + "\n";
}

std::string ratings_text(const EventResults& event) {
    Ratings ratings;
    std::string problem;
    // A failed fit still gives one line, carrying the reason event_ratings set.
    if (!event_ratings(event, ratings, problem)) return "ratings: none: " + problem + "\n";
    std::string out =
        "ratings: Elo by maximum likelihood over every game, the pool's mean at 0, 95 % "
        "interval; LOS that it is stronger than the next\n";
    const std::vector<int32_t> order = rating_order(ratings);
    for (size_t place = 0; place < order.size(); ++place) {
        const AgentRating& r = ratings.agents[order[place]];
        out += right_aligned(std::to_string(place + 1), 2) + " " +
               padded(terminal_text(event.labels[order[place]]), 25) +
               right_aligned(elo_text(r.elo), 8) + "  [" + elo_text(r.low) + ", " +
               elo_text(r.high) + "]";
        // The last agent has no next one and gets no LOS. The ends are clipped to >99.9 % and <0.1
        // %, since %.1f would print 0.9996 as 100.0.
        if (place + 1 < order.size()) {
            const double los = superiority(ratings, order[place], order[place + 1]);
            out += los > 0.999   ? std::string("  LOS >99.9 %")
                   : los < 0.001 ? std::string("  LOS <0.1 %")
                                 : text_format("  LOS %.1f %%", 100.0 * los);
        }
        out += "\n";
    }
    const std::string note = open_ratings_note(ratings, event.labels);
    if (!note.empty()) out += "note: " + terminal_text(note) + "\n";
    return out;
}

// An agent's think times over every pairing it played, and the games they come from.
struct AgentThink {
    TurnTimes times;
    int64_t timed_games;
    int64_t games;
};

AgentThink agent_think(const EventResults& event, int32_t agent) {
    AgentThink think{};
    for (const EventPairingResult& p : event.pairings) {
        // Both sides of a pairing share its timed_games and games, so summing them over the
        // agent's pairings counts each of its games once.
        if (p.totals.rows.empty() || (p.first != agent && p.second != agent)) continue;
        add_turn_times(think.times, p.totals.rows[p.first == agent ? 0 : 1].think);
        think.timed_games += p.totals.timed_games;
        think.games += p.totals.games;
    }
    return think;
}

// Each agent's think time, in the order given, over the games whose results say.
std::string think_text(const EventResults& event) {
    constexpr int name_width = 28;
    std::string rows;
    for (int32_t k = 0; k < static_cast<int32_t>(event.labels.size()); ++k) {
        const AgentThink think = agent_think(event, k);
        const std::string name = right_aligned(std::to_string(k + 1), 2) + " " +
                                 padded(terminal_text(event.labels[k]), name_width - 3);
        // An agent with no timed game gets a plain line instead of a row of figures.
        if (think.timed_games == 0) {
            rows += name + " no think times in its results\n";
            continue;
        }
        rows += think_time_row(name, name_width, think.times);
        if (think.timed_games < think.games) {
            // Drops the last character think_time_row appended and ends the line with the note's
            // own newline, so a partial sample reads on the same row, e.g. "(40 of its 50 games)".
            rows.pop_back();
            rows += text_format("  (%lld of its %lld games)\n",
                                static_cast<long long>(think.timed_games),
                                static_cast<long long>(think.games));
        }
    }
    // With no agents the section is empty, and its headings are left out too.
    return rows.empty() ? rows : think_time_heads("think time (ms)", name_width) + rows;
}

}  // namespace

bool event_ratings(const EventResults& event, Ratings& ratings, std::string& problem) {
    std::vector<PairingScore> scores;
    for (const EventPairingResult& p : event.pairings) {
        if (p.totals.rows.empty()) continue;
        // Only the first row is used, because its wins, draws and losses are first's results
        // against second, which gives the fit both sides.
        const PairingRow& row = p.totals.rows[0];
        scores.push_back(PairingScore{p.first, p.second, row.wins, row.draws, row.losses});
    }
    if (scores.empty()) {
        problem = "no games yet";
        return false;
    }
    RatingProblem why;
    if (fit_ratings(static_cast<int32_t>(event.labels.size()), scores, ratings, why)) return true;
    problem = rating_problem_text(why, event.labels);
    return false;
}

std::string event_text(const EventResults& event) {
    int64_t games = 0;
    // games sums every pairing's totals, rows or not, and a null kind is headed "results".
    for (const EventPairingResult& p : event.pairings) games += p.totals.games;
    std::string out = std::string("\n") + (event.kind ? event.kind : "results") + ": " +
                      std::to_string(event.labels.size()) + " agents, " +
                      std::to_string(event.pairings.size()) + " pairings, " +
                      std::to_string(games) + " games\n";
    return out + crosstable_text(event) + ratings_text(event) + think_text(event);
}

namespace {

// Each agent's label, program, games and points, in the order given.
void write_agents_json(std::string& into, const EventResults& event) {
    JsonArray agents = begin_json_array(into);
    // Agents go out in label order, each summing games and points over the pairings it sits in,
    // with its own row picked by side.
    for (size_t k = 0; k < event.labels.size(); ++k) {
        int64_t games = 0;
        double points = 0;
        for (const EventPairingResult& p : event.pairings) {
            if (p.totals.rows.empty() ||
                (p.first != static_cast<int32_t>(k) && p.second != static_cast<int32_t>(k)))
                continue;
            const PairingRow& row = p.totals.rows[p.first == static_cast<int32_t>(k) ? 0 : 1];
            games += p.totals.games;
            points += row.points;
        }
        JsonObject agent = begin_json_object(json_item(agents));
        append_json_string(json_field(agent, "label"), event.labels[k]);
        // An agent past the end of programs, or with an empty hash, gets a null sha256, so the key
        // is present for every agent.
        if (k < event.programs.size() && !event.programs[k].empty()) {
            append_json_string(json_field(agent, "sha256"), event.programs[k]);
        } else {
            append_json_null(json_field(agent, "sha256"));
        }
        append_json_int(json_field(agent, "games"), games);
        append_json_number(json_field(agent, "points"), points);
        const AgentThink think = agent_think(event, static_cast<int32_t>(k));
        // think_time is null rather than absent when no game was timed; otherwise its games is the
        // timed count, which can be below the agent's games.
        if (think.timed_games == 0) {
            append_json_null(json_field(agent, "think_time"));
        } else {
            JsonObject figures = begin_json_object(json_field(agent, "think_time"));
            append_json_int(json_field(figures, "games"), think.timed_games);
            add_think_time_fields(figures, think.times);
            end_json_object(figures);
        }
        end_json_object(agent);
    }
    end_json_array(agents);
}

// Every pairing from both sides.
void write_crosstable_json(std::string& into, const EventResults& event) {
    JsonArray cross = begin_json_array(into);
    for (const EventPairingResult& p : event.pairings) {
        if (p.totals.rows.empty()) continue;
        // Each played pairing gives two cells, side 0 from first's row and side 1 from second's,
        // with agent and opponent swapped; games, pairs and replays are the same in both.
        for (int side = 0; side < 2; ++side) {
            const PairingRow& row = p.totals.rows[side];
            JsonObject cell = begin_json_object(json_item(cross));
            append_json_string(json_field(cell, "agent"),
                               event.labels[side == 0 ? p.first : p.second]);
            append_json_string(json_field(cell, "opponent"),
                               event.labels[side == 0 ? p.second : p.first]);
            append_json_int(json_field(cell, "games"), p.totals.games);
            append_json_int(json_field(cell, "pairs"), pentanomial_pairs(p.totals.pentanomial));
            append_json_number(json_field(cell, "points"), row.points);
            append_json_number(json_field(cell, "score"),
                               row.points / static_cast<double>(p.totals.games));
            append_json_strings(json_field(cell, "replays"), p.replays);
            end_json_object(cell);
        }
    }
    end_json_array(cross);
}

// The rating list best first, each one's likelihood of being above the next, and the note.
void write_ratings_json(std::string& into, const EventResults& event, const Ratings& ratings) {
    JsonObject list = begin_json_object(into);
    append_json_string(json_field(list, "anchor"), "mean");
    const std::vector<int32_t> order = rating_order(ratings);
    JsonArray rated = begin_json_array(json_field(list, "agents"));
    for (const int32_t k : order) {
        const AgentRating& r = ratings.agents[k];
        JsonObject agent = begin_json_object(json_item(rated));
        append_json_string(json_field(agent, "label"), event.labels[k]);
        append_json_number(json_field(agent, "elo"), r.elo);  // null when not finite
        append_json_number(json_field(agent, "low"), r.low);
        append_json_number(json_field(agent, "high"), r.high);
        end_json_object(agent);
    }
    end_json_array(rated);
    JsonArray los = begin_json_array(json_field(list, "superiority"));
    // One entry per adjacent pair in rating order, so n agents give n - 1. These are the pairs the
    // text gives an LOS for, here unclipped.
    for (size_t place = 0; place + 1 < order.size(); ++place) {
        JsonObject pair = begin_json_object(json_item(los));
        append_json_string(json_field(pair, "better"), event.labels[order[place]]);
        append_json_string(json_field(pair, "worse"), event.labels[order[place + 1]]);
        append_json_number(json_field(pair, "los"),
                           superiority(ratings, order[place], order[place + 1]));
        end_json_object(pair);
    }
    end_json_array(los);
    const std::string note = open_ratings_note(ratings, event.labels);
    // The note key is left out when there is no note.
    if (!note.empty()) append_json_string(json_field(list, "note"), note);
    end_json_object(list);
}

}  // namespace

std::string event_json(const EventResults& event, const ShardChecks* shards) {
    std::string out;
    // Keys go out in a fixed order: tournament, agents, crosstable, ratings, then problems only
    // when the fit failed, then shards only when given.
    JsonObject root = begin_json_object(out);
    if (event.kind) {
        append_json_string(json_field(root, "tournament"), event.kind);
    } else {
        append_json_null(json_field(root, "tournament"));
    }
    write_agents_json(json_field(root, "agents"), event);
    write_crosstable_json(json_field(root, "crosstable"), event);
    Ratings ratings;
    std::string problem;
    // The fit is run here on its own, apart from event_text. A failed fit gives null ratings, with
    // its reason as the only entry of problems.
    if (event_ratings(event, ratings, problem)) {
        write_ratings_json(json_field(root, "ratings"), event, ratings);
    } else {
        append_json_null(json_field(root, "ratings"));
        JsonArray problems = begin_json_array(json_field(root, "problems"));
        append_json_string(json_item(problems), problem);
        end_json_array(problems);
    }
    if (shards != nullptr) write_shards_json(json_field(root, "shards"), *shards);
    end_json_object(root);
    return out;
}
