// Both editions' tactics play the game in-process, as their agents would over the pipe:
// the game must bring every rule of both into play in an ordinary match.
#include <gtest/gtest.h>

#include "host/game/world.h"
#include "host/match/behaviour.h"
#include "link/turn.h"
#include "tactics/chase.h"
#include "tactics/homing.h"

namespace {

struct Played {
    World world;
    BehaviourCounts behaviour[seat_count];
    uint64_t event_digest;
};

Played play_in_process(uint64_t seed, int32_t ticks, DecideFn seat0, DecideFn seat1) {
    Played played{make_world(seed), {}, 1469598103934665603ull};
    TurnMemory memory[seat_count] = {fresh_turn_memory(), fresh_turn_memory()};
    const DecideFn decide[seat_count] = {seat0, seat1};
    std::vector<GameEvent> events;
    for (int32_t t = 0; t < ticks; ++t) {
        for (int seat = 0; seat < seat_count; ++seat) {
            CommandRecord command;
            if (take_turn(view_for_seat(played.world, seat), memory[seat], decide[seat], command)) {
                played.world.commands[seat] = command;
            }
        }
        events.clear();
        note_commands(played.world, played.behaviour, events);
        advance_world(played.world, events);
        for (const GameEvent& e : events) {
            played.event_digest =
                (played.event_digest ^ static_cast<uint64_t>(e.kind) ^
                 (static_cast<uint64_t>(e.seat) << 8) ^ (static_cast<uint64_t>(e.hero + 1) << 16)) *
                1099511628211ull;
        }
    }
    return played;
}

}  // namespace

// The default match: seed 1, default length, homing in seat 0 against chase in seat 1.
TEST(TacticsMatch, EveryRuleOfBothEditionsComesIntoPlay) {
    const Played played = play_in_process(1, rules::default_ticks, homing::decide, chase::decide);
    const GameCounts& homing_team = played.world.counts[0];
    const GameCounts& chase_team = played.world.counts[1];
    const BehaviourCounts& homing_did = played.behaviour[0];
    const BehaviourCounts& chase_did = played.behaviour[1];
    EXPECT_GT(homing_team.pickups, 0);
    EXPECT_GT(homing_team.deliveries, 0);  // homebound heroes head home
    EXPECT_GT(homing_did.detours, 0);      // waypoints other than the goal
    EXPECT_GT(homing_did.holds, 0);        // the deadlock breaker
    EXPECT_GT(homing_did.intercepts, 0);   // status 0 heroes sent at a rival
    EXPECT_GT(chase_did.detours, 0);
    EXPECT_GT(chase_did.holds, 0);
    EXPECT_GT(chase_did.intercepts, 0);  // status 0 heroes sent at rival 1
    EXPECT_GT(chase_team.strikes, 0);    // order code 4 at close range
    EXPECT_GT(chase_team.skills, 0);     // the option slot at close range when ready
    EXPECT_GT(played.world.score[0], played.world.score[1]);
}

TEST(TacticsMatch, SameSeedSamePlaySeatsSwapped) {
    const Played a = play_in_process(9, 300, chase::decide, homing::decide);
    const Played b = play_in_process(9, 300, chase::decide, homing::decide);
    EXPECT_EQ(a.event_digest, b.event_digest);
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            EXPECT_EQ(a.world.heroes[seat][hero].pos.x, b.world.heroes[seat][hero].pos.x);
            EXPECT_EQ(a.world.heroes[seat][hero].pos.y, b.world.heroes[seat][hero].pos.y);
        }
    }
    EXPECT_GT(a.world.counts[0].strikes, 0);  // chase plays from seat 0 as well
}
