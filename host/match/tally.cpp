/*
 * Reads results sources in order and gathers their games into one Tally. The first game read fixes
 * the pairing; a file containing a game of any other pairing contributes nothing, and a game whose
 * key was seen before is reported and skipped. Problems are collected as text in the order they
 * are met.
 */
#include "host/match/tally.h"

#include <map>

namespace {

// Seat order does not matter: a game of B against A matches the pairing A and B, so games with
// swapped seats count.
bool is_pairing(const GameResult& game, const std::string (&pairing)[seat_count]) {
    return (game.labels[0] == pairing[0] && game.labels[1] == pairing[1]) ||
           (game.labels[0] == pairing[1] && game.labels[1] == pairing[0]);
}

}  // namespace

Tally tally_results(const std::vector<ResultsSource>& sources) {
    Tally tally;
    std::string pairing[seat_count];  // the agent under test and its opponent, from the first game
    std::map<GameKey, std::string> seen;  // where each game was first read
    for (const ResultsSource& source : sources) {
        std::vector<GameResult> games;
        std::vector<GameKey> keys;
        bool refused = false;
        for (ResultsFileLine& line : read_results_lines(source)) {
            if (!line.read) {
                tally.problems.push_back(line.place + ": " + line.problem);
                continue;
            }
            const GameResult& game = line.game;
            // The first good game fixes agent0's label first and its opponent's second, whichever
            // seat agent0 held in that game.
            if (pairing[0].empty()) {
                pairing[0] = game.labels[game.agent0_seat];
                pairing[1] = game.labels[1 - game.agent0_seat];
            }
            if (!is_pairing(game, pairing)) {
                tally.problems.push_back(line.place + ": a game of \"" + game.labels[0] +
                                         "\" against \"" + game.labels[1] + "\", not of \"" +
                                         pairing[0] + "\" against \"" + pairing[1] +
                                         "\": the whole file is left out");
                refused = true;
                break;
            }
            const GameKey key = game_key(game);
            // emplace keeps the first place read, so a duplicate is reported against the place of
            // the copy that was kept.
            const auto [first, fresh] = seen.emplace(key, line.place);
            if (!fresh) {
                tally.problems.push_back(line.place + ": the same game as " + first->second +
                                         " (seed " + std::to_string(game.seed) + "): counted once");
                continue;
            }
            games.push_back(std::move(line.game));
            keys.push_back(key);
        }
        if (refused) {
            // Only the keys this file added are erased, so games first read from earlier files
            // stay seen, while a later file with this file's games can still count them.
            for (const GameKey& key : keys) seen.erase(key);
            continue;
        }
        for (GameResult& game : games) tally.games.push_back(std::move(game));
    }
    return tally;
}
