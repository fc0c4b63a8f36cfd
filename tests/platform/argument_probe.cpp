// A child for the arguments tests: prints each argument it was given after the first on a line
// of its own, as the bytes utf8_main got them.
#include <cstdio>

#include "platform/arguments.h"
#include "platform/process.h"

int utf8_main(int argc, char** argv) {
    platform::use_binary_standard_streams();
    for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
