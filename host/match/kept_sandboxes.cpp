#include "host/match/kept_sandboxes.h"

KeptSandboxes::~KeptSandboxes() {
    for (KeptSandbox& sandbox : kept) platform::close_cell(sandbox.cell);
}

void pick_kept_sandboxes(KeptSandboxes& sandboxes, const std::string (&programs)[seat_count],
                         platform::AgentCell** (&picked)[seat_count]) {
    const int64_t game = sandboxes.games++;
    std::vector<KeptSandbox>& kept = sandboxes.kept;
    // Room first, so that the places handed out below stay where they are.
    kept.reserve(kept_sandboxes_cap + seat_count);
    KeptSandbox* chosen[seat_count] = {nullptr, nullptr};
    // First each seat's own program's, so that no seat takes a sandbox the other one needs.
    for (int seat = 0; seat < seat_count; ++seat) {
        for (KeptSandbox& sandbox : kept) {
            if (sandbox.last_game == game || sandbox.program != programs[seat]) continue;
            chosen[seat] = &sandbox;
            sandbox.last_game = game;
            break;
        }
    }
    for (int seat = 0; seat < seat_count; ++seat) {
        if (chosen[seat] == nullptr && kept.size() < kept_sandboxes_cap) {
            chosen[seat] = &kept.emplace_back(KeptSandbox{programs[seat]});
        } else if (chosen[seat] == nullptr) {
            // The longest unused, made again for this program when the agent starts.
            for (KeptSandbox& sandbox : kept)
                if (sandbox.last_game != game &&
                    (chosen[seat] == nullptr || sandbox.last_game < chosen[seat]->last_game))
                    chosen[seat] = &sandbox;
            chosen[seat]->program = programs[seat];
        }
        chosen[seat]->last_game = game;
        picked[seat] = &chosen[seat]->cell;
    }
}
