/*
 * Lays out an event's games: the pairings its format holds, the pairing and series game that a
 * running game number falls on, and the seed and seat of a game within its pairing.
 */
#include "host/event/event_plan.h"

std::vector<EventPairing> event_pairings(EventFormat format, int32_t agents) {
    std::vector<EventPairing> pairings;
    for (int32_t first = 0; first < agents; ++first) {
        for (int32_t second = first + 1; second < agents; ++second) {
            // Any other format stops once agent 0's pairings are listed, so four agents give
            // (0,1), (0,2), (0,3) as a gauntlet and all six pairs as a round robin.
            if (format != EventFormat::round_robin && first > 0) return pairings;
            pairings.push_back(EventPairing{first, second});
        }
    }
    return pairings;
}

int64_t event_game_count(int32_t pairings, int32_t games_per_pairing) {
    return static_cast<int64_t>(pairings) * games_per_pairing;
}

EventGame event_game(int32_t pairings, int32_t games_per_pairing, int64_t g) {
    // Round r plays pair r of every pairing in turn; an odd count ends with one game each.
    const int64_t round_games = 2 * static_cast<int64_t>(pairings);
    const int64_t paired_games = round_games * (games_per_pairing / 2);
    if (g >= paired_games) {
        // With 3 pairings of 5 games, paired_games is 12: g = 7 is pairing 0's game 3 (round 1,
        // within 1), and g = 13 is pairing 1's game 4.
        return EventGame{static_cast<int32_t>(g - paired_games), games_per_pairing - 1};
    }
    const int64_t round = g / round_games;
    const int64_t within = g % round_games;
    return EventGame{static_cast<int32_t>(within / 2),
                     static_cast<int32_t>(2 * round + within % 2)};
}

PairingGame pairing_game(uint64_t first_seed, int k, int games) {
    // For 5 games, k = 4 gives seed S+2, seat 0 and paired false, because 4 is not below 5 - 1 =
    // 4.
    return PairingGame{first_seed + static_cast<uint64_t>(k / 2), k % 2, k < games - games % 2,
                       k / 2};
}
