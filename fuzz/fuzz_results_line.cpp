// Any text as a results file, read as `tamo_match --tally` reads it. Every line it accepts
// must write back to a line that reads to the same game, and a tally never counts more games
// than the text has lines. Any difference traps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/event/event_results.h"
#include "host/results/results_line.h"
#include "host/results/tally.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameResult game;
    std::string problem;
    if (read_result_line(text, game, problem)) {
        const std::string line = result_line(game);
        GameResult again;
        require(read_result_line(line, again, problem));
        require(result_line(again) == line);
    } else {
        require(!problem.empty());
    }
    size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    Tally tally;
    tally_text(tally, "a", text);
    tally_text(tally, "b", text);
    int64_t counted = 0;
    for (int32_t k = 0; k < static_cast<int32_t>(tally.pairings.size()); ++k)
        counted += pairing_totals(tally, k).games;
    require(static_cast<size_t>(counted) <= lines);
    require(counted == static_cast<int64_t>(tally.seen.size()));
    return 0;
}
