// A program's command line and console, the same on every platform. Each program defines
// utf8_main; the platform's own entry (the tamo_entry library: main on Linux, wmain on
// Windows) calls it with the arguments in UTF-8, so that a name beyond ASCII reaches the
// program as the person typed it and no program tells the platforms apart.
#pragma once

// The program's body: argv[0] to argv[argc - 1] in UTF-8 (Linux: the bytes as given; Windows:
// converted from the UTF-16 command line as the C runtime split it, an unpaired surrogate
// becoming U+FFFD), argv[argc] null. Its result is the exit code.
int utf8_main(int argc, char** argv);

namespace platform {

// Windows: what the program prints shows on the console as the UTF-8 it is (the console's
// output code page is UTF-8 while it runs, put back at its exit). Linux: nothing to do. The
// tools call it first; the agent leaves the console alone and writes its own encoding.
void use_utf8_console();

}  // namespace platform
