// What an event's games come to, pairing by pairing: the agents' labels and programs and
// each pairing's table, whether the games were just played or read back from results files.
#pragma once

#include <string>
#include <vector>

#include "host/event/pairing_totals.h"
#include "host/results/tally.h"

struct EventPairingResult {
    int32_t first;  // the agent whose row is first in `totals`
    int32_t second;
    PairingTotals totals;
    std::vector<std::string> replays;  // kept replay pages, relative to the event's folder
};

struct EventResults {
    const char* kind;                   // "gauntlet", "round-robin", or null for a tally
    std::vector<std::string> labels;    // the agents, in the order given or first read
    std::vector<std::string> programs;  // SHA-256 of each agent's program; empty when unknown
    std::vector<EventPairingResult> pairings;
};

// The table and statistics of one of the tally's pairings.
PairingTotals pairing_totals(const Tally& tally, int32_t pairing);

// The tally's pairings as an event's results (`kind` names the event, or null), the labels
// in byte order.
EventResults tally_event(const Tally& tally, const char* kind);
