// The agent's entry: the wide entry on Windows receives the match id in UTF-16, Linux's
// main receives it as bytes. Each edition supplies its decide.
#include "link/host_link.h"

extern const DecideFn edition_decide;

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return run_agent(argc, argv, edition_decide);
}
#else
int main(int argc, char** argv) {
    return run_agent(argc, argv, edition_decide);
}
#endif
