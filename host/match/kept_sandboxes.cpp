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
    for (int seat = 0; seat < seat_count; ++seat) {
        KeptSandbox* choice = nullptr;
        for (KeptSandbox& sandbox : kept)
            if (sandbox.last_game != game && sandbox.program == programs[seat]) choice = &sandbox;
        if (choice == nullptr && kept.size() >= kept_sandboxes_cap) {
            for (KeptSandbox& sandbox : kept)
                if (sandbox.last_game != game &&
                    (choice == nullptr || sandbox.last_game < choice->last_game))
                    choice = &sandbox;
            // Another program's: made again for this one when the agent starts.
            choice->program = programs[seat];
        }
        if (choice == nullptr) choice = &kept.emplace_back(KeptSandbox{programs[seat]});
        choice->last_game = game;
        picked[seat] = &choice->cell;
    }
}
