/*
 * Builds the results' record of a played game from the match report and its settings and reduces
 * it to the parts used elsewhere. game_deal yields the seed, length, pace and any starting
 * position, which game_result copies so a result and a deal agree. game_key names a game by that
 * deal plus the labels by seat. scored_game shrinks a result to what a pairing's tally counts.
 */
#include "host/results/game_result.h"

#include <algorithm>
#include <cstdint>

#include "host/match/replay_position.h"
#include "host/match/replay_writer.h"

GameResult game_result(const MatchReport& report, const MatchSettings& settings,
                       const std::string (&labels)[seat_count], int agent0_seat) {
    GameResult game{};
    game.seed = report.seed;
    game.ticks = settings.ticks;
    game.ticks_played = report.ticks_played;
    game.turn_ms = settings.turn_ms;
    game.agent0_seat = agent0_seat;
    for (int seat = 0; seat < seat_count; ++seat) {
        game.labels[seat] = labels[seat];
        game.agents[seat] = settings.agents[seat];
        game.score[seat] = report.score[seat];
        game.outcome[seat] = report.teams[seat].outcome;
        game.fault_tick[seat] = report.teams[seat].fault_tick;
        game.misses[seat] = report.counts[seat].behaviour.misses;
        game.differing_ticks[seat] = report.teams[seat].differing_count;
        game.sandboxed[seat] = report.teams[seat].sandboxed ? 1 : 0;
        // Every field above is copied per seat in seat order, so index i means seat i across all
        // the arrays.
        game.think[seat] = report.teams[seat].think;
    }
    // Marked as timed because the think figures come from this live report, unlike lines read from
    // older files.
    game.timed = true;
    game.replay_hash = report.replay_hash;
    game.elapsed_ms = report.elapsed_ms;
    const GameDeal deal = game_deal(settings);
    game.from_hash = deal.from_hash;
    game.from_tick = deal.from_tick;
    return game;
}

// Without a start position, from_tick stays -1 and from_hash 0, the defaults that mark a seed's
// own game.
GameDeal game_deal(const MatchSettings& settings) {
    GameDeal deal{settings.seed, settings.ticks, settings.turn_ms};
    if (settings.start != nullptr) {
        deal.from_tick = settings.start->tick;
        deal.from_hash = settings.start->replay_hash;
    }
    return deal;
}

std::string deal_text(const GameDeal& deal) {
    std::string text = "seed " + std::to_string(deal.seed);
    // For seed 7 from tick 120 this gives "seed 7 from " then the hash's text, then ":120".
    if (deal.from_tick >= 0)
        text += " from " + hash_text(deal.from_hash) + ":" + std::to_string(deal.from_tick);
    return text;
}

GameKey game_key(const GameResult& game) {
    // Labels are compared seat by seat, so the two games of a pair, seats swapped, get different
    // keys but share the deal.
    return GameKey{{game.seed, game.ticks, game.turn_ms, game.from_tick, game.from_hash},
                   {game.labels[0], game.labels[1]}};
}

ScoredGame scored_game(const GameResult& game, const std::string& under, uint32_t source) {
    ScoredGame scored{};
    scored.deal = game_key(game).deal;
    scored.score[0] = game.score[0];
    scored.score[1] = game.score[1];
    scored.source = source;
    for (int seat = 0; seat < seat_count; ++seat) {
        // Saturating: a line may claim any count, and only "some or none" is tested.
        const int64_t misses = static_cast<int64_t>(scored.misses) + std::max(0, game.misses[seat]);
        scored.misses = static_cast<int32_t>(std::min<int64_t>(misses, INT32_MAX));
        // Any outcome other than played counts one fault for that seat.
        scored.faults += game.outcome[seat] == Outcome::played ? 0 : 1;
    }
    // Seat 1 is chosen whenever seat 0's label differs from `under`, including when neither label
    // matches.
    scored.under_seat = game.labels[0] == under ? 0 : 1;
    return scored;
}
