/*
 * Counts a two-agent series into a table and a pentanomial. Every game credits both agents' rows
 * by seat. game_pairs then matches each deal's game with the agent under test in seat 0 to one
 * with it in seat 1, and each pair adds one count to the pentanomial. The GameResult overload
 * scores the games first and then sums think times for each agent.
 */
#include "host/event/pairing_totals.h"

#include <algorithm>

namespace {

// A win is 2 half points, a draw 1: a pair's total for the agent under test is 0 to 4 of them.
int half_points(const ScoredGame& game, int seat) {
    // Two seats are assumed here: 1 - seat names the other seat.
    const int32_t other = game.score[1 - seat];
    // The two seats' scores are compared: e.g. scores {5, 3} give seat 0 two half points and seat
    // 1 none, and equal scores give each seat one.
    return game.score[seat] > other ? 2 : game.score[seat] == other ? 1 : 0;
}

// A deal's half points for the agent under test in one seat, and which game it was.
struct Half {
    GameDeal deal;
    int8_t under_seat;
    int8_t half;
    size_t game;
};

}  // namespace

std::vector<GamePair> game_pairs(std::span<const ScoredGame> games) {
    // One Half per game, keeping the game's index so that a pair can point back into games.
    std::vector<Half> halves;
    halves.reserve(games.size());
    for (size_t k = 0; k < games.size(); ++k) {
        const ScoredGame& game = games[k];
        halves.push_back(Half{game.deal, game.under_seat,
                              static_cast<int8_t>(half_points(game, game.under_seat)), k});
    }
    // The sort is stable, so within one deal and seat the games keep their input order and the
    // earliest game in each seat is the one that gets paired.
    std::stable_sort(halves.begin(), halves.end(), [](const Half& a, const Half& b) {
        return a.deal < b.deal || (a.deal == b.deal && a.under_seat < b.under_seat);
    });
    std::vector<GamePair> pairs;
    for (size_t k = 0; k < halves.size();) {
        size_t end = k;
        while (end < halves.size() && halves[end].deal == halves[k].deal) ++end;
        // The first game of the deal with the agent under test in seat 1; second equals end when
        // there is none.
        const size_t second =
            static_cast<size_t>(std::find_if(halves.begin() + k, halves.begin() + end,
                                             [](const Half& h) { return h.under_seat == 1; }) -
                                halves.begin());
        // Seat 0 sorts first, so halves[k] is in seat 0 exactly when the deal has a seat-0 game. A
        // deal played in one seat only gives no pair, and extra games in either seat stay
        // unpaired. Example: a win in seat 0 and a draw in seat 1 give 2 + 1 = 3.
        if (halves[k].under_seat == 0 && second < end) {
            pairs.push_back(GamePair{{halves[k].game, halves[second].game},
                                     static_cast<int8_t>(halves[k].half + halves[second].half)});
        }
        k = end;
    }
    return pairs;
}

PairingTotals pairing_totals(const std::string (&pairing)[seat_count],
                             std::span<const ScoredGame> games) {
    PairingTotals totals{};
    // With no games there are no rows and every count is zero.
    if (games.empty()) return totals;
    totals.games = static_cast<int64_t>(games.size());
    totals.rows.push_back(PairingRow{pairing[0], 0, 0, 0, 0, 0});
    totals.rows.push_back(PairingRow{pairing[1], 0, 0, 0, 0, 0});
    for (const ScoredGame& game : games) {
        for (int seat = 0; seat < seat_count; ++seat) {
            // Row 0 takes the seat of the agent under test and row 1 the other seat, so every game
            // adds one result to each row.
            PairingRow& row = totals.rows[seat == game.under_seat ? 0 : 1];
            const int half = half_points(game, seat);
            row.wins += half == 2 ? 1 : 0;
            row.draws += half == 1 ? 1 : 0;
            row.losses += half == 0 ? 1 : 0;
            row.score += game.score[seat];
            // A win adds 1 point and a draw 0.5.
            row.points += half / 2.0;
        }
    }
    const std::vector<GamePair> pairs = game_pairs(games);
    for (const GamePair& pair : pairs) ++totals.pentanomial.pairs[pair.half_points];
    // Each pair uses two games and the rest are unpaired, e.g. 9 games with 4 pairs leave 1.
    totals.unpaired = totals.games - 2 * static_cast<int64_t>(pairs.size());
    return totals;
}

PairingTotals pairing_totals(const std::vector<GameResult>& games) {
    if (games.empty()) return PairingTotals{};
    const GameResult& first = games[0];
    // The first game decides the agent under test: the label in its agent0_seat.
    const std::string pairing[seat_count] = {first.labels[first.agent0_seat],
                                             first.labels[1 - first.agent0_seat]};
    std::vector<ScoredGame> scored;
    scored.reserve(games.size());
    for (const GameResult& game : games) scored.push_back(scored_game(game, pairing[0]));
    PairingTotals totals = pairing_totals(pairing, scored);
    for (const GameResult& game : games) {
        if (!game.timed) continue;
        ++totals.timed_games;
        for (int seat = 0; seat < seat_count; ++seat)
            add_turn_times(totals.rows[game.labels[seat] == pairing[0] ? 0 : 1].think,
                           game.think[seat]);
    }
    return totals;
}
