// The agent's entry: the platform hands it the match id in UTF-8 (platform/arguments.h), and
// each edition supplies its decide.
#include "link/host_link.h"
#include "platform/arguments.h"

extern const DecideFn edition_decide;

int utf8_main(int argc, char** argv) {
    return run_agent(argc, argv, edition_decide);
}
