// The entry on Linux: the arguments are bytes, passed on as they are.
#include "platform/arguments.h"

int main(int argc, char** argv) {
    return utf8_main(argc, argv);
}

namespace platform {

void use_utf8_console() {}

}  // namespace platform
