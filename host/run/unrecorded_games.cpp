/*
 * Writes the report of games the results file lacks, sorted by their place in the plan: one line
 * each with seed, first agent and seat, reason and kept folder, then how to play them again.
 */
#include "host/run/unrecorded_games.h"

#include <algorithm>

#include "text/terminal_text.h"

std::string unrecorded_text(std::vector<UnrecordedGame> games, const std::string& results_path) {
    if (games.empty()) return {};
    // The games are taken by value, so this sort leaves the caller's order as it was.
    std::sort(games.begin(), games.end(),
              [](const UnrecordedGame& a, const UnrecordedGame& b) { return a.game < b.game; });
    const size_t count = games.size();
    std::string out = "tamo_match: " + std::to_string(count) + (count == 1 ? " game" : " games") +
                      " not recorded in " + terminal_text(results_path) +
                      " (it ends with the last line written whole):\n";
    for (const UnrecordedGame& g : games) {
        // Places in the plan count from 0 but print from 1: game 0 shows as game 1.
        out += "  game " + std::to_string(g.game + 1) + ", seed " + std::to_string(g.seed) + " (" +
               terminal_text(g.agent0) + " in seat " + std::to_string(g.agent0_seat) +
               "): " + terminal_text(g.why) +
               (g.folder.empty() ? "" : "; its files: " + terminal_text(g.folder)) + "\n";
    }
    return out +
           "tamo_match: once there is room (or the cause above is mended), the same "
           "command plays " +
           (count == 1 ? "it" : "them") + " again, with the games not yet started\n";
}
