#include "host/match/series_totals.h"

#include <array>
#include <map>

namespace {

// A win is 2 half points, a draw 1: a pair's total for the agent under test is 0 to 4 of them.
int half_points(const GameResult& game, int seat) {
    const int other = game.score[1 - seat];
    return game.score[seat] > other ? 2 : game.score[seat] == other ? 1 : 0;
}

}  // namespace

SeriesTotals series_totals(const std::vector<GameResult>& games) {
    SeriesTotals totals{};
    if (games.empty()) return totals;
    const GameResult& first = games[0];
    const std::string under = first.labels[first.agent0_seat];
    totals.rows.push_back(SeriesRow{under, 0, 0, 0, 0, 0});
    totals.rows.push_back(SeriesRow{first.labels[1 - first.agent0_seat], 0, 0, 0, 0, 0});
    // Each deal's half points for the agent under test in seat 0, and in seat 1.
    std::map<GameDeal, std::array<int, seat_count>> halves;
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
        auto [at, fresh] =
            halves.try_emplace(game_key(game).deal, std::array<int, seat_count>{-1, -1});
        if (at->second[under_seat] < 0) at->second[under_seat] = half_points(game, under_seat);
    }
    int paired_games = 0;
    for (const auto& [deal, pair] : halves) {
        if (pair[0] < 0 || pair[1] < 0) continue;
        ++totals.pentanomial.pairs[pair[0] + pair[1]];
        paired_games += 2;
    }
    totals.unpaired = static_cast<int>(games.size()) - paired_games;
    return totals;
}
