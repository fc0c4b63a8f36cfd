#include "host/event/pairing_totals.h"

#include <algorithm>

namespace {

// A win is 2 half points, a draw 1: a pair's total for the agent under test is 0 to 4 of them.
int half_points(const ScoredGame& game, int seat) {
    const int32_t other = game.score[1 - seat];
    return game.score[seat] > other ? 2 : game.score[seat] == other ? 1 : 0;
}

// A deal's half points for the agent under test in one seat.
struct Half {
    GameDeal deal;
    int8_t under_seat;
    int8_t half;
};

}  // namespace

PairingTotals pairing_totals(const std::string (&pairing)[seat_count],
                             std::span<const ScoredGame> games) {
    PairingTotals totals{};
    if (games.empty()) return totals;
    totals.games = static_cast<int64_t>(games.size());
    totals.rows.push_back(PairingRow{pairing[0], 0, 0, 0, 0, 0});
    totals.rows.push_back(PairingRow{pairing[1], 0, 0, 0, 0, 0});
    std::vector<Half> halves;
    halves.reserve(games.size());
    for (const ScoredGame& game : games) {
        for (int seat = 0; seat < seat_count; ++seat) {
            PairingRow& row = totals.rows[seat == game.under_seat ? 0 : 1];
            const int half = half_points(game, seat);
            row.wins += half == 2 ? 1 : 0;
            row.draws += half == 1 ? 1 : 0;
            row.losses += half == 0 ? 1 : 0;
            row.score += game.score[seat];
            row.points += half / 2.0;
        }
        halves.push_back(Half{game.deal, game.under_seat,
                              static_cast<int8_t>(half_points(game, game.under_seat))});
    }
    // A deal played with the agent under test in both seats is a pair; the first game of a
    // deal in each seat counts.
    std::stable_sort(halves.begin(), halves.end(), [](const Half& a, const Half& b) {
        return a.deal < b.deal || (a.deal == b.deal && a.under_seat < b.under_seat);
    });
    int64_t paired_games = 0;
    for (size_t k = 0; k < halves.size();) {
        size_t end = k;
        while (end < halves.size() && halves[end].deal == halves[k].deal) ++end;
        const size_t second =
            static_cast<size_t>(std::find_if(halves.begin() + k, halves.begin() + end,
                                             [](const Half& h) { return h.under_seat == 1; }) -
                                halves.begin());
        if (halves[k].under_seat == 0 && second < end) {
            ++totals.pentanomial.pairs[halves[k].half + halves[second].half];
            paired_games += 2;
        }
        k = end;
    }
    totals.unpaired = totals.games - paired_games;
    return totals;
}

PairingTotals pairing_totals(const std::vector<GameResult>& games) {
    if (games.empty()) return PairingTotals{};
    const GameResult& first = games[0];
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
