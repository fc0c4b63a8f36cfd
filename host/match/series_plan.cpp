/*
 * Turns a base setting and a game's index into that game's seed, seats and folder.
 */
#include "host/match/series_plan.h"

#include <utility>

#include "platform/path.h"

SeriesGame series_game(const MatchSettings& base, int k, int games) {
    // With 5 games, k = 4 gives seat 0 and seed S+2, and 4 < 4 is false, so it is unpaired.
    SeriesGame game{base, k % 2, k < games - games % 2};
    game.settings.seed = base.seed + static_cast<uint64_t>(k / 2);
    if (game.agent0_seat == 1) {
        std::swap(game.settings.agents[0], game.settings.agents[1]);
        std::swap(game.settings.editions[0], game.settings.editions[1]);
        std::swap(game.settings.labels[0], game.settings.labels[1]);
    }
    game.settings.out_dir = platform::join_path(base.out_dir, "game-" + std::to_string(k + 1));
    return game;
}
