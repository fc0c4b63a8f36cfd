// Option slots that both editions send unless a tactic says otherwise.
#pragma once

#include "link/protocol.h"

inline void set_default_extras(CommandRecord& command) {
    for (auto& hero_extras : command.extras) {
        for (int32_t& slot : hero_extras) slot = option_default;
    }
}
