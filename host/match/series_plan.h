// Which game a series plays k-th: seeds S, S+1, ... (S from the settings) each played twice,
// the agent under test (agent0) in seat 0 and then in seat 1, so that the map's advantage of
// a seat cancels within each pair. An odd count plays its last seed once, agent0 in seat 0;
// that game counts in the table, not in the pairs.
#pragma once

#include "host/match/match_settings.h"

struct SeriesGame {
    MatchSettings settings;  // the seed, the agents and their editions by seat, its own folder
    int agent0_seat;
    bool paired;  // the other half of its pair is in the series
};

SeriesGame series_game(const MatchSettings& base, int k, int games);
