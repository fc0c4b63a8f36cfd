#include "search_scenarios.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double golden_angle = 2.399963229728653;

WorldState empty_state() {
    WorldState state;
    std::memset(&state, 0, sizeof state);
    state.tick = 57;
    return state;
}

void add_obstacle(WorldState& state, Vec2 at) {
    state.obstacles[state.obstacle_count++] = at;
}

// Obstacles spread over the playing disk on a sunflower spiral.
void spiral(WorldState& state, int count, double first_radius, double step) {
    for (int j = 0; j < count; ++j) {
        const double r = first_radius + step * j;
        add_obstacle(state, {r * std::cos(golden_angle * j), r * std::sin(golden_angle * j)});
    }
}

// A closed ring of obstacles: nothing crosses it, no ray gets through it.
void ring(WorldState& state, Vec2 centre, double radius, int count) {
    for (int j = 0; j < count; ++j) {
        const double angle = j * (2 * 3.141592653589793 / count);
        add_obstacle(state,
                     {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
}

// A match in progress: three heroes out in the field, markers and homes where they stand.
WorldState match_state(int obstacles) {
    WorldState state = empty_state();
    state.heroes[0].pos = {-900, 150};
    state.heroes[1].pos = {620, -780};
    state.heroes[2].pos = {180, 930};
    for (HeroRecord& hero : state.heroes) hero.status = 1;
    state.rivals[0].pos = {0, 0};
    state.rivals[1].pos = {450, 420};
    state.rivals[2].pos = {-380, -560};
    state.home_point = {-760, -640};
    state.rival_home_point = {760, 640};
    state.linked_points[0] = {-520, 560};
    state.linked_points[1] = {300, -380};
    state.linked_points[2] = {-120, 640};
    state.extra_points[0] = {140, -120};
    state.extra_points[1] = {-310, 260};
    state.extra_points[2] = {820, 90};
    spiral(state, obstacles, 230, 1000.0 / obstacles);
    return state;
}

constexpr Vec2 origin{0, 0};
constexpr double box_radius = 160;
constexpr int box_posts = 16;

// Hero 0 walled in by a ring of obstacles, searching for the origin.
void box_hero_zero(SearchScenario& scenario) {
    ring(scenario.state, scenario.state.heroes[0].pos, box_radius, box_posts);
    scenario.queries[0] = {0, origin};
    scenario.queries[1] = {-1, origin};
    scenario.queries[2] = {-1, origin};
}

// Every hero walled in, each searching for the origin.
void box_all_heroes(SearchScenario& scenario) {
    for (const HeroRecord& hero : match_state(0).heroes)
        ring(scenario.state, hero.pos, box_radius, box_posts);
    for (int i = 0; i < hero_count; ++i) scenario.queries[i] = {i, origin};
}

std::array<SearchScenario, scenario_count> make_scenarios() {
    std::array<SearchScenario, scenario_count> all{};

    SearchScenario& open = all[0];
    open.name = "open field";
    open.state = match_state(1);
    open.state.obstacle_count = 0;
    open.state.extra_points[0] = {420, 140};
    for (int i = 0; i < hero_count; ++i) open.queries[i] = {i, origin};

    SearchScenario& typical = all[1];
    typical.name = "typical match state";
    typical.state = match_state(24);
    for (int i = 0; i < hero_count; ++i) typical.queries[i] = {i, origin};

    SearchScenario& dense = all[2];
    dense.name = "dense obstacles";
    dense.state = match_state(obstacle_capacity);
    for (int i = 0; i < hero_count; ++i) dense.queries[i] = {i, origin};

    SearchScenario& one_boxed = all[3];
    one_boxed.name = "one hero boxed in";
    one_boxed.state = match_state(24);
    box_hero_zero(one_boxed);

    SearchScenario& three_boxed = all[4];
    three_boxed.name = "three heroes boxed in";
    three_boxed.state = match_state(24);
    box_all_heroes(three_boxed);

    SearchScenario& exhausted = all[5];
    exhausted.name = "exhausted end";
    exhausted.state = match_state(24);
    const Vec2 walled_in{300, -200};
    ring(exhausted.state, walled_in, 360, 20);
    exhausted.queries[0] = {1, walled_in};
    exhausted.queries[1] = {-1, origin};
    exhausted.queries[2] = {-1, origin};

    // The worst cases: the same boxes with every obstacle entry of the record in use. The
    // entries beyond the boxes stand as posts round the edge of the playing disk, where they
    // leave the search its room to run to the limit; every ray and every clearance test still
    // has all of them to look at.
    SearchScenario& one_boxed_full = all[6];
    one_boxed_full.name = "one hero boxed in, full record";
    one_boxed_full.state = match_state(0);
    box_hero_zero(one_boxed_full);
    ring(one_boxed_full.state, origin, 1320, obstacle_capacity - box_posts);

    SearchScenario& three_boxed_full = all[7];
    three_boxed_full.name = "three heroes boxed in, full record";
    three_boxed_full.state = match_state(0);
    box_all_heroes(three_boxed_full);
    ring(three_boxed_full.state, origin, 1320, obstacle_capacity - hero_count * box_posts);
    return all;
}

}  // namespace

const std::array<SearchScenario, scenario_count>& search_scenarios() {
    static const std::array<SearchScenario, scenario_count> all = make_scenarios();
    return all;
}

const SearchScenario& search_scenario(const char* name) {
    for (const SearchScenario& s : search_scenarios())
        if (std::strcmp(s.name, name) == 0) return s;
    return search_scenarios()[0];
}
