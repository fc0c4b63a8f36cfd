// Writes the tournament page for a JSON file of results, for the page's browser test.
// Usage: write_tournament_page RESULTS.json PAGE.html
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "viewer/tournament_html.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_tournament_page RESULTS.json PAGE.html\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    const std::string json{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    if (!write_tournament_html(json, argv[2], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
