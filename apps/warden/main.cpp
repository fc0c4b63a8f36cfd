// tamo_warden: the keeper of a kept sandbox, started inside it by tamo_match, never by hand.
// Usage: tamo_warden CONTROL_DESCRIPTOR PROGRAM_FOLDER PROGRAM
#include <cstdio>
#include <cstdlib>

#include "platform/posix/warden.h"

int main(int argc, char** argv) {
    char* end = nullptr;
    const long control = argc == 4 ? std::strtol(argv[1], &end, 10) : -1;
    if (control < 3 || end == nullptr || *end != '\0') {
        std::fputs("tamo_warden: started by tamo_match inside an agent's sandbox, not by hand\n",
                   stderr);
        return 2;
    }
    return platform::serve_cell(static_cast<int>(control), argv[2], argv[3]);
}
