/*
 * Writes one state's answer, as raw bytes to a stream or as one JSON line on standard output; the
 * replay and the --agent serving each call it once per state.
 */
#include "apps/decide/answers.h"

#include <string>

#include "apps/decide/command_json.h"

void write_binary(std::FILE* out, bool answered, const CommandRecord& command) {
    const unsigned char flag = answered ? 0x01 : 0x00;
    std::fwrite(&flag, 1, 1, out);
    // The record's own bytes, sizeof of them, follow the flag.
    if (answered) std::fwrite(&command, sizeof command, 1, out);
}

void write_json(const DecideOptions& options, const WorldState& state, bool answered,
                const CommandRecord& command, const TurnExplanation* explanation,
                bool& tree_written) {
    std::string line;
    append_command_json(line, state, answered, command);
    if (answered && explanation) {
        // The tree goes only into the first answered state at tree_tick, and only for tree_hero;
        // tree_written then blocks repeats.
        const bool tree_here = options.tree && !tree_written && state.tick == options.tree_tick;
        tree_written = tree_written || tree_here;
        line += ',';
        append_heroes_explanation(line, state, *explanation, [&](int32_t hero) {
            const bool whole = tree_here && hero == options.tree_hero;
            return TreeDetail{whole, true, node_capacity};
        });
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}
