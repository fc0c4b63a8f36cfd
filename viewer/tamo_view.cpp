// tamo_view REPLAY.jsonl [-o FILE]: makes the browser page of a recorded match.
// Without -o the page goes next to the replay, with the extension .html.
#include <cstdio>
#include <filesystem>
#include <string>

#include "viewer/replay_html.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: tamo_view REPLAY.jsonl [-o FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string replay;
    std::string page;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            page = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::printf(
                "usage: tamo_view REPLAY.jsonl [-o FILE]\n"
                "Writes a self-contained HTML page that plays the replay back in a browser.\n"
                "Without -o the page is written next to the replay (replay.jsonl -> "
                "replay.html).\n");
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "tamo_view: unknown option '%s'\n", arg.c_str());
            return usage();
        } else if (replay.empty()) {
            replay = arg;
        } else {
            return usage();
        }
    }
    if (replay.empty()) return usage();
    if (page.empty()) page = std::filesystem::path(replay).replace_extension(".html").string();

    // A replay named *.html would otherwise be overwritten by its own page.
    std::error_code ec;
    if (std::filesystem::equivalent(replay, page, ec)) {
        std::fprintf(stderr,
                     "tamo_view: the page would overwrite the replay '%s'; name it with -o\n",
                     replay.c_str());
        return 1;
    }
    std::string error;
    if (!write_replay_html(replay, page, error)) {
        std::fprintf(stderr, "tamo_view: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", page.c_str());
    return 0;
}
