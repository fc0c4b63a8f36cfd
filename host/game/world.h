// The game world and its rules, one tick at a time. Pure and deterministic: no clock, no
// platform, no randomness after the map is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/game/game_rules.h"
#include "link/protocol.h"

constexpr int seat_count = 2;
constexpr int extra_point_count = 3;

// The first five are the world's own; hold, miss and fault are raised by the match around it
// and recorded in the same list, so the replay shows them in one stream.
enum class EventKind { pickup, delivery, tag, strike, skill, hold, miss, fault, refused };
const char* event_kind_name(EventKind kind);

struct GameEvent {
    EventKind kind;
    int seat;
    int hero;   // -1 when the event concerns the whole team
    int rival;  // the rival hero a tag or strike hit, else -1
    std::string detail;
};

// Per team, what the world's rules did over the match.
struct GameCounts {
    int32_t pickups;
    int32_t deliveries;
    int32_t tags;
    int32_t strikes;
    int32_t skills;
};

struct HeroState {
    Vec2 pos;
    Vec2 heading;                    // unit vector of the last move, (0, 0) before the first
    bool homebound;                  // carries a token
    int32_t recovering;              // ticks left with status 0
    int32_t rooted;                  // ticks left standing still after using the skill
    int32_t charge;                  // ticks the skill has charged; ready at skill_charge_ticks
    Vec2 history[rules::trail_lag];  // the last positions, oldest at World::history_head
};

struct World {
    uint64_t seed;
    int32_t tick;  // the tick of the state served now
    Vec2 homes[seat_count];
    std::vector<Vec2> obstacles;
    Vec2 extra_points[extra_point_count];
    Vec2 extra_velocity[extra_point_count];
    HeroState heroes[seat_count][hero_count];
    Vec2 start[seat_count][hero_count];
    CommandRecord commands[seat_count];  // in force: the last command each team sent
    int32_t score[seat_count];
    GameCounts counts[seat_count];
    int history_head;
    int32_t token_timer;  // ticks until the next token appears at the centre; 0: one lies there
};

World make_world(uint64_t seed);

// The state as seat `seat` sees it: its heroes in `heroes`, its home in `home_point`.
WorldState view_for_seat(const World& world, int seat);

int32_t hero_status(const HeroState& hero);
int32_t hero_ready(const HeroState& hero);
Vec2 linked_point(const World& world, int seat, int hero);

// A command that makes every hero stand still: the one in force before a team's first
// answer, and for a team whose agent has stopped taking part.
CommandRecord stand_still_command();

// Whether a hero given this order code walks towards its target.
bool moves_by_order(int32_t order);

// Plays the commands in force for one tick and moves the world to the next; appends
// the tick's events and counts them.
void advance_world(World& world, std::vector<GameEvent>& events);
