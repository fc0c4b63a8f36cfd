// Names unique per test process and call, so that runs never share a pipe or block.
#pragma once

#include <string>

#include "platform/process.h"

inline std::string unique_test_id() {
    static int count = 0;
    return "pt" + std::to_string(platform::current_process_id()) + "x" + std::to_string(++count);
}
