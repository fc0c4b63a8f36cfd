// Text from elsewhere (team names, labels, outcomes and notes read from files, file names)
// made safe to print: every control character and bidirectional control is shown escaped, as
// "\u001b" or "\u202e", and each byte that is not UTF-8 as "\xff". Nothing printed through
// it can move the cursor, clear or retitle the terminal, or reorder what follows it.
#pragma once

#include <string>
#include <string_view>

std::string terminal_text(std::string_view bytes);
