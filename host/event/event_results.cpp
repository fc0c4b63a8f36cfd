/*
 * Turns a tally's pairings into event results. Each pairing's table is built from its games and
 * then given the tally's think times. The labels are put in byte order, every pairing's agent
 * indices are renumbered to match, and the pairings are sorted by those new indices.
 */
#include "host/event/event_results.h"

#include <algorithm>
#include <numeric>
#include <utility>

PairingTotals pairing_totals(const Tally& tally, int32_t pairing) {
    const TallyPairing& p = tally.pairings[pairing];
    const std::string labels[seat_count] = {tally.labels[p.labels[0]], tally.labels[p.labels[1]]};
    // The labels come from the tally's label list through the pairing's two indices, and
    // timed_games and each row's think times are copied on after the table is built.
    PairingTotals totals = pairing_totals(labels, p.games);
    totals.timed_games = p.timed_games;
    for (size_t row = 0; row < totals.rows.size(); ++row) totals.rows[row].think = p.think[row];
    return totals;
}

EventResults tally_event(const Tally& tally, const char* kind) {
    // Labels in byte order and pairings in their labels' order: the same files in any order,
    // or games that finished in any order, give the same tables.
    const int32_t count = static_cast<int32_t>(tally.labels.size());
    std::vector<int32_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int32_t a, int32_t b) { return tally.labels[a] < tally.labels[b]; });
    std::vector<int32_t> place(count);
    // place inverts order: labels {"c","a","b"} give order [1,2,0] and place [2,0,1], so old index
    // 0 becomes 2.
    for (int32_t k = 0; k < count; ++k) place[order[k]] = k;
    EventResults event{kind, {}, {}, {}};
    for (const int32_t label : order) {
        event.labels.push_back(tally.labels[label]);
        event.programs.push_back(tally.programs[label].sha256);
    }
    for (int32_t k = 0; k < static_cast<int32_t>(tally.pairings.size()); ++k) {
        const TallyPairing& p = tally.pairings[k];
        event.pairings.push_back(EventPairingResult{
            place[p.labels[0]], place[p.labels[1]], pairing_totals(tally, k), {}});
    }
    const auto low_high = [](const EventPairingResult& p) {
        return std::make_pair(std::min(p.first, p.second), std::max(p.first, p.second));
    };
    std::sort(event.pairings.begin(), event.pairings.end(),
              [&](const EventPairingResult& a, const EventPairingResult& b) {
                  return low_high(a) < low_high(b);
              });
    return event;
}
