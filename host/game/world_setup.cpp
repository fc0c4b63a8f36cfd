// Making the world from a seed: homes, obstacles, drifting objects and starting heroes.
#include <cstring>

#include "host/game/plane.h"
#include "host/game/rng.h"
#include "host/game/world.h"

namespace {

// Each coordinate is a whole number in [-half_width, half_width], so points lie on an integer grid
// inside a square, not a disk.
Vec2 random_point(Rng& rng, int32_t half_width) {
    return {static_cast<double>(next_in_range(rng, -half_width, half_width)),
            static_cast<double>(next_in_range(rng, -half_width, half_width))};
}

bool near_any(Vec2 p, const std::vector<Vec2>& points, double distance) {
    for (Vec2 q : points) {
        if (distance_between(p, q) < distance) return true;
    }
    return false;
}

bool obstacle_fits(const World& world, Vec2 p) {
    const double r = length_of(p);
    // Candidates come from a square of half-width 1000, so corners farther than 1000 from the
    // centre are dropped here, as are points within 330 of it.
    if (r > rules::obstacle_max_radius || r < rules::obstacle_centre_clearance) return false;
    for (Vec2 home : world.homes) {
        if (distance_between(p, home) < rules::obstacle_home_clearance) return false;
    }
    // The mirrored partner must not overlap either.
    if (distance_between(p, p * -1.0) < rules::obstacle_spacing) return false;
    return !near_any(p, world.obstacles, rules::obstacle_spacing) &&
           !near_any(p * -1.0, world.obstacles, rules::obstacle_spacing);
}

// Point-symmetric pairs keep the map fair to both seats.
void place_obstacles(World& world, Rng& rng) {
    // The gate sits near the midpoint between seat 0's home and the centre: x is -450 plus jitter
    // in [-80, 80], and y is in [-80, 80]. Its mirror guards seat 1's home.
    const Vec2 gate = {
        -rules::home_distance / 2 + next_in_range(rng, -rules::gate_jitter, rules::gate_jitter),
        static_cast<double>(next_in_range(rng, -rules::gate_jitter, rules::gate_jitter))};
    world.obstacles.push_back(gate);
    world.obstacles.push_back(gate * -1.0);
    const int32_t reach = static_cast<int32_t>(rules::obstacle_max_radius);
    for (int pair = 0; pair < rules::obstacle_pairs; ++pair) {
        // A pair that finds no fitting spot in 200 draws is skipped, so the map can hold fewer
        // than 2 + 2 * obstacle_pairs obstacles.
        for (int attempt = 0; attempt < 200; ++attempt) {
            const Vec2 p = random_point(rng, reach);
            if (!obstacle_fits(world, p)) continue;
            world.obstacles.push_back(p);
            world.obstacles.push_back(p * -1.0);
            break;
        }
    }
}

void place_heroes(World& world) {
    // Seat 0's heroes stand at (-670, -220), (-670, 0) and (-670, 220). Seat 1's are the point
    // mirror, so seat 1's hero 0 starts at (670, 220).
    const Vec2 offsets[hero_count] = {{230, -220}, {230, 0}, {230, 220}};
    for (int hero = 0; hero < hero_count; ++hero) {
        world.start[0][hero] = world.homes[0] + offsets[hero];
        world.start[1][hero] = world.start[0][hero] * -1.0;
    }
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            HeroState& h = world.heroes[seat][hero];
            h.pos = world.start[seat][hero];
            // Filling the history with the start position puts each trail point on its own hero
            // until that hero has moved for trail_lag ticks.
            for (Vec2& past : h.history) past = h.pos;
        }
    }
}

// Needs the homes, obstacles and starts already set. It compares a candidate only with the
// `placed` objects before it, keeping each at least 250 from them.
bool extra_point_fits(const World& world, Vec2 p, int placed) {
    const double r = length_of(p);
    if (r < 350.0 || r > 900.0) return false;
    if (near_any(p, world.obstacles, 2 * rules::obstacle_radius + 30.0)) return false;
    for (Vec2 home : world.homes) {
        if (distance_between(p, home) < 300.0) return false;
    }
    for (int seat = 0; seat < seat_count; ++seat) {
        for (Vec2 start : world.start[seat]) {
            if (distance_between(p, start) < 250.0) return false;
        }
    }
    for (int k = 0; k < placed; ++k) {
        if (distance_between(p, world.extra_points[k]) < 250.0) return false;
    }
    return true;
}

void place_extra_points(World& world, Rng& rng) {
    const int32_t reach = 900;
    for (int k = 0; k < extra_point_count; ++k) {
        Vec2 p = {0, 600.0 - 600.0 * k};  // fallback, should every attempt fail
        for (int attempt = 0; attempt < 500; ++attempt) {
            const Vec2 candidate = random_point(rng, reach);
            if (extra_point_fits(world, candidate, k)) {
                p = candidate;
                break;
            }
        }
        world.extra_points[k] = p;
        int32_t vx = 0;
        int32_t vy = 0;
        // The loop always runs at least once, since both components start at 0. It redraws until
        // the speed is at least 6 in draw units, so (6, 0) becomes a velocity of (0.6, 0) per
        // tick.
        while (vx * vx + vy * vy < 36) {  // never (nearly) still
            vx = next_in_range(rng, -rules::extra_speed_max, rules::extra_speed_max);
            vy = next_in_range(rng, -rules::extra_speed_max, rules::extra_speed_max);
        }
        world.extra_velocity[k] = {static_cast<double>(vx) / rules::extra_speed_scale,
                                   static_cast<double>(vy) / rules::extra_speed_scale};
    }
}

}  // namespace

// Zeroes every byte, targets and extras included, then sets each order to order_none so that no
// hero moves.
CommandRecord stand_still_command() {
    CommandRecord command;
    std::memset(&command, 0, sizeof command);
    for (int32_t& order : command.orders) order = rules::order_none;
    return command;
}

World make_world(uint64_t seed) {
    // Value-initialising zeroes tick, scores, counts, charge, history_head and token_timer. A
    // token therefore lies at the centre from the first tick, and no skill is charged.
    World world{};
    world.seed = seed;
    world.homes[0] = {-rules::home_distance, 0};
    world.homes[1] = {rules::home_distance, 0};
    Rng rng = make_rng(seed);
    // Order matters here. Obstacles need the homes, and extra points need the obstacles and
    // starts. The random draws go to obstacles before extra points, so reordering these calls
    // changes the map a seed makes.
    place_obstacles(world, rng);
    place_heroes(world);
    place_extra_points(world, rng);
    for (CommandRecord& command : world.commands) command = stand_still_command();
    return world;
}
