// Which games an event plays, and in what order. An event is two or more labelled agents:
// a series (two agents, one pairing), a gauntlet (the first agent against each other one) or
// a round robin (every agent against every other). Each pairing plays its games exactly as a
// series of two agents does: seeds S, S+1, ... each twice, the seats swapped. The pairings
// take turns pair by pair, so an event stopped at any moment has played every pairing about
// equally far.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tactics/editions.h"

enum class EventFormat { series, gauntlet, round_robin };

struct EventAgent {
    std::string label;
    bool label_given;  // a series labels unnamed agents by their paths; only given ones show
    std::string path;
    std::optional<Edition> edition;  // whose commands it must send, when checked
    std::string sha256;              // of the program, when it could be read
};

// Two agents of the event, by index; `first` sits in seat 0 in the first game of each pair.
struct EventPairing {
    int32_t first;
    int32_t second;
};

std::vector<EventPairing> event_pairings(EventFormat format, int32_t agents);

// The g-th game of the plan (from 0): which pairing, and which game of that pairing's own
// series (from 0), whose seed and seats series_game gives.
struct EventGame {
    int32_t pairing;
    int32_t k;
};

int64_t event_game_count(int32_t pairings, int32_t games_per_pairing);
EventGame event_game(int32_t pairings, int32_t games_per_pairing, int64_t g);

// Which game a pairing plays k-th (from 0): seeds S, S+1, ... each played twice, the first
// agent (the agent under test of a series) in seat 0 and then in seat 1, so that the map's
// advantage of a seat cancels within each pair. An odd count plays its last seed once, the
// first agent in seat 0; that game counts in the table, not in the pairs. A book of recorded
// positions is played the same way, its positions in the seeds' place.
struct PairingGame {
    uint64_t seed;
    int agent0_seat;  // the first agent's seat
    bool paired;      // the other half of its pair is in the pairing's games
    int32_t deal;     // which seed of the pairing's (S + deal), or which position of a book
};

PairingGame pairing_game(uint64_t first_seed, int k, int games);
