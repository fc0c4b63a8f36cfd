// The numbers that make the game. docs/game.md explains each rule; change both together.
#pragma once

#include <cstdint>

namespace rules {

constexpr double arena_radius = 1200.0;  // heroes never leave this disk
constexpr double home_distance = 900.0;  // homes sit at (-900, 0) and (900, 0)
constexpr double home_radius = 150.0;
constexpr double obstacle_radius = 100.0;
constexpr double extra_radius = 100.0;  // drifting neutral objects
constexpr double trail_radius = 100.0;  // a hero's trail point, blocking its teammates
constexpr double teammate_radius = 100.0;
// A step ends "inside" a circle only when it goes this far in; it absorbs the rounding of
// waypoints that the agents place exactly on a circle's edge.
constexpr double contact_tolerance = 0.5;

constexpr double hero_speed = 12.0;     // distance covered per tick
constexpr double pickup_radius = 60.0;  // a token is taken this close to the centre
constexpr double touch_radius = 60.0;   // a rival this close tags a token carrier
constexpr double strike_reach = 100.0;  // order code 4 hits the nearest rival this close
constexpr double skill_reach = 300.0;  // the skill needs a rival this close, and pushes all of them
constexpr double skill_push = 250.0;

constexpr int32_t recovery_ticks = 30;          // status 0 after scoring or being tagged or struck
constexpr int32_t striker_recovery_ticks = 60;  // status 0 after landing a strike
constexpr int32_t token_respawn_ticks = 40;     // a new token appears this long after one is taken
constexpr int32_t skill_charge_ticks = 150;
constexpr int32_t skill_root_ticks = 10;  // the user stands still this long after the skill
constexpr int32_t trail_lag = 4;          // linked point: where the hero stood this many ticks ago

// The order codes and option slots are the protocol's (link/protocol.h); order_run,
// order_travel and order_strike move a hero, and option_skill in slot 0 fires the skill.
// The host's own code: stand still (no command yet, or a faulted agent).
constexpr int32_t order_none = -1;

// Map generation.
constexpr int32_t gate_jitter = 80;    // the obstacle that stands between each home and the centre
constexpr int32_t obstacle_pairs = 5;  // more obstacles, placed in point-symmetric pairs
constexpr double obstacle_centre_clearance = 330.0;
constexpr double obstacle_home_clearance = 420.0;
constexpr double obstacle_spacing = 300.0;
constexpr double obstacle_max_radius = 1000.0;
constexpr int32_t extra_speed_scale = 10;  // drift velocity components are integers / 10
constexpr int32_t extra_speed_max = 14;

constexpr int32_t default_ticks = 1200;
constexpr int32_t default_turn_ms = 50;

}  // namespace rules
