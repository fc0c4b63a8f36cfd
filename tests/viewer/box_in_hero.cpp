// box_in_hero DIR SEAT HERO FIRST LAST: rings one hero with obstacles in the states a seat was
// sent at ticks FIRST to LAST, in the recorded match in DIR (the stream its replay's header
// names), so that the recomputed route
// search of that hero is boxed in there and runs to its node limit. The commands the agent
// really sent then differ at those ticks too: a page made from it shows both.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "json/json_reader.h"
#include "link/protocol.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: box_in_hero DIR SEAT HERO FIRST LAST\n");
        return 2;
    }
    const size_t seat = std::strtoul(argv[2], nullptr, 10);
    const int hero = std::atoi(argv[3]);
    const int first = std::atoi(argv[4]);
    const int last = std::atoi(argv[5]);
    std::ifstream replay(fs::path(argv[1]) / "replay.jsonl");
    std::string line;
    std::getline(replay, line);
    JsonValue header;
    std::string problem;
    std::string path;
    if (read_json(line, header, problem) && header.find("teams") &&
        seat < header.find("teams")->items.size()) {
        const JsonValue* states = header.find("teams")->items[seat].find("states");
        if (states && states->kind == JsonValue::Kind::string)
            path = (fs::path(argv[1]) / states->text).string();
    }
    std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "r+b");
    if (f == nullptr || hero < 0 || hero >= hero_count) {
        std::fprintf(stderr, "box_in_hero: no states of seat %s in %s\n", argv[2], argv[1]);
        return 1;
    }
    constexpr int ring = 16;
    int boxed = 0;
    WorldState state;
    for (long at = 0; std::fread(&state, sizeof state, 1, f) == 1; at += sizeof state) {
        if (state.tick < first || state.tick > last) continue;
        if (state.obstacle_count < 0 || state.obstacle_count + ring > obstacle_capacity) {
            std::fprintf(stderr, "box_in_hero: no room for the ring at tick %d\n", state.tick);
            return 1;
        }
        const Vec2 centre = state.heroes[hero].pos;
        for (int j = 0; j < ring; ++j) {
            const double angle = j * (2 * 3.14159265358979 / ring);
            state.obstacles[state.obstacle_count++] = {centre.x + 160 * std::cos(angle),
                                                       centre.y + 160 * std::sin(angle)};
        }
        std::fseek(f, at, SEEK_SET);
        std::fwrite(&state, sizeof state, 1, f);
        std::fseek(f, at + static_cast<long>(sizeof state), SEEK_SET);
        ++boxed;
    }
    std::fclose(f);
    std::printf("boxed in hero %d of seat %s in %d states\n", hero, argv[2], boxed);
    return boxed > 0 ? 0 : 1;
}
