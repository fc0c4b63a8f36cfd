/*
 * These rule tests drive a World one tick at a time through advance_world and check positions,
 * flags, counters and the events of that tick. Each starts from quiet_world, where the map is open
 * and every hero is parked far off. It then sets the heroes under test with place, so their trails
 * match their bodies, sets orders on world.commands and steps. The two helpers share no state, so
 * each case's world is independent of the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/game/plane.h"
#include "tests/host/game/test_world.h"

namespace {

// Returns a fresh vector per call, so every event count below covers only the one tick just
// advanced.
std::vector<GameEvent> step(World& world) {
    std::vector<GameEvent> events;
    advance_world(world, events);
    return events;
}

}  // namespace

TEST(WorldRules, HeroWalksAFixedStepAndLandsOnANearTarget) {
    World world = quiet_world();
    place(world, 0, 0, {0, -500});
    order(world, 0, 0, order_travel, {0, -300});
    step(world);
    // The target is 200 away, farther than one step, so the hero moves exactly hero_speed toward
    // it and its heading becomes the unit vector pointing there.
    EXPECT_TRUE(world.heroes[0][0].pos == (Vec2{0, -500 + rules::hero_speed}));
    EXPECT_TRUE(world.heroes[0][0].heading == (Vec2{0, 1}));
    // This target lies within one step of the new position, so the hero lands exactly on it rather
    // than walking a full step past it.
    order(world, 0, 0, order_run, {5, -485});
    step(world);
    EXPECT_TRUE(world.heroes[0][0].pos == (Vec2{5, -485}));
    // The tick counter rises by one for each advance_world call.
    EXPECT_EQ(world.tick, 2);
}

// A hero moves only for order_run, order_travel or order_strike with finite target coordinates.
// Unknown codes such as 2 and 7, order_none, NaN and infinity all leave it standing.
TEST(WorldRules, OnlyKnownOrdersWithFiniteTargetsMove) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int32_t order;
        Vec2 target;
        bool moves;
    } cases[] = {{order_run, {0, 0}, true},
                 {order_travel, {0, 0}, true},
                 {order_strike, {0, 0}, true},
                 {rules::order_none, {0, 0}, false},
                 {2, {0, 0}, false},
                 {7, {0, 0}, false},
                 {order_travel, {nan, 0}, false},
                 {order_travel, {0, INFINITY}, false}};
    for (const auto& c : cases) {
        World world = quiet_world();
        place(world, 0, 0, {0, -500});
        order(world, 0, 0, c.order, c.target);
        step(world);
        // Movement is judged as any change from the start spot, so a one-unit move would count.
        EXPECT_EQ(!(world.heroes[0][0].pos == Vec2{0, -500}), c.moves) << "order " << c.order;
    }
}

// A hero walking up from below stops short of whatever stands at (0, -380); only the
// things that block it do.
TEST(WorldRules, StepsIntoBlockersAreRefused) {
    // The hero starts 90 below the spot and walks toward the origin. Each case puts one thing at
    // the spot and expects the step to be refused entirely, leaving the hero at from.
    const Vec2 from = {0, -470};
    const Vec2 spot = {0, -380};
    const struct {
        const char* what;
        void (*set)(World&, Vec2);
        bool blocks;
    } cases[] = {
        {"obstacle", [](World& w, Vec2 p) { w.obstacles.push_back(p); }, true},
        {"drifting object", [](World& w, Vec2 p) { w.extra_points[0] = p; }, true},
        {"teammate", [](World& w, Vec2 p) { place(w, 0, 1, p); }, true},
        {"teammate's trail",
         [](World& w, Vec2 p) {
             // Setting every history entry puts a trail at the spot without moving the teammate's
             // body.
             for (Vec2& past : w.heroes[0][1].history) past = p;
         },
         true},
        {"rival's trail",
         [](World& w, Vec2 p) {
             for (Vec2& past : w.heroes[1][1].history) past = p;
         },
         true},
        {"rival (its trail elsewhere)", [](World& w, Vec2 p) { w.heroes[1][1].pos = p; }, false},
        {"own trail",
         [](World& w, Vec2 p) {
             for (Vec2& past : w.heroes[0][0].history) past = p;
         },
         false},
    };
    for (const auto& c : cases) {
        World world = quiet_world();
        place(world, 0, 0, from);
        c.set(world, spot);
        order(world, 0, 0, order_travel, {0, 0});
        step(world);
        EXPECT_EQ(world.heroes[0][0].pos == from, c.blocks) << c.what;
    }
}

// The hero at (0, -60) stands inside the circle of the obstacle at the origin. A step inward is
// refused, but a step outward is allowed and lands it at (0, -72).
TEST(WorldRules, HeroInsideACircleMayWalkOutButNotIn) {
    World world = quiet_world();
    world.obstacles.push_back({0, 0});
    place(world, 0, 0, {0, -60});
    order(world, 0, 0, order_travel, {0, 0});
    step(world);
    EXPECT_TRUE(world.heroes[0][0].pos == (Vec2{0, -60}));
    order(world, 0, 0, order_travel, {0, -500});
    step(world);
    EXPECT_TRUE(world.heroes[0][0].pos == (Vec2{0, -72}));
}

// The hero stands 160 from its home's centre and is not carrying a token, so it is refused. The
// seat-1 hero is homebound but is walking into the other seat's home, so it is refused too and no
// delivery happens.
TEST(WorldRules, HomesBlockUnlessATokenIsBroughtHome) {
    World world = quiet_world();
    const Vec2 edge = world.homes[0] + Vec2{160, 0};
    place(world, 0, 0, edge);
    order(world, 0, 0, order_travel, world.homes[0]);
    place(world, 1, 0, world.homes[0] + Vec2{0, 160});  // the rival home blocks seat 1 too
    order(world, 1, 0, order_travel, world.homes[0]);
    world.heroes[1][0].homebound = true;
    auto events = step(world);
    EXPECT_TRUE(world.heroes[0][0].pos == edge);
    EXPECT_TRUE(world.heroes[1][0].pos == (world.homes[0] + Vec2{0, 160}));
    EXPECT_EQ(count_events(events, EventKind::delivery), 0);

    // Once homebound, the same move delivers without entering the home. The score and delivery
    // count rise, homebound and status drop to 0, and the hero stays at the edge.
    world.heroes[0][0].homebound = true;
    events = step(world);
    ASSERT_EQ(count_events(events, EventKind::delivery), 1);
    EXPECT_EQ(world.score[0], 1);
    EXPECT_EQ(world.counts[0].deliveries, 1);
    EXPECT_FALSE(world.heroes[0][0].homebound);
    EXPECT_EQ(hero_status(world.heroes[0][0]), 0);
    EXPECT_TRUE(world.heroes[0][0].pos == edge);
}

// The seat-1 hero (30 away) is nearer the token than seat 0's heroes (45 and 55), so it takes the
// one token. Nothing is picked up until token_respawn_ticks have passed. Then the nearest hero
// still eligible, seat 0's hero 0, takes the next one.
TEST(WorldRules, OneTokenAtATimeGoesToTheNearestEligibleHero) {
    World world = quiet_world();
    place(world, 0, 0, {0, -45});
    place(world, 1, 0, {0, 30});  // out of touch of both rivals, so never tagged here
    place(world, 0, 1, {-55, 0});
    auto events = step(world);
    ASSERT_EQ(count_events(events, EventKind::pickup), 1);
    EXPECT_TRUE(world.heroes[1][0].homebound);
    EXPECT_FALSE(world.heroes[0][0].homebound);
    for (int t = 1; t < rules::token_respawn_ticks; ++t)
        EXPECT_EQ(count_events(step(world), EventKind::pickup), 0);
    events = step(world);
    ASSERT_EQ(count_events(events, EventKind::pickup), 1);
    EXPECT_TRUE(world.heroes[0][0].homebound);

    // A hero with recovering set cannot pick up, even standing on the token.
    World recovering = quiet_world();
    place(recovering, 0, 0, {0, 0});
    recovering.heroes[0][0].recovering = 5;
    EXPECT_EQ(count_events(step(recovering), EventKind::pickup), 0);
}

// A rival at touch_radius - 1 tags the carrier, but at exactly touch_radius it does not, so touch
// means strictly closer. The event names the tagger's seat and hero, and the tagged hero as rival,
// and the tag is counted for the tagger's seat.
TEST(WorldRules, TouchingATokenCarrierTagsIt) {
    World world = quiet_world();
    place(world, 0, 2, {0, 300});
    world.heroes[0][2].homebound = true;
    place(world, 1, 1, {0, 300 + rules::touch_radius - 1});
    auto events = step(world);
    ASSERT_EQ(count_events(events, EventKind::tag), 1);
    EXPECT_EQ(events[0].seat, 1);
    EXPECT_EQ(events[0].hero, 1);
    EXPECT_EQ(events[0].rival, 2);
    EXPECT_FALSE(world.heroes[0][2].homebound);
    EXPECT_EQ(hero_status(world.heroes[0][2]), 0);
    EXPECT_EQ(world.counts[1].tags, 1);

    World apart = quiet_world();
    place(apart, 0, 2, {0, 300});
    apart.heroes[0][2].homebound = true;
    place(apart, 1, 1, {0, 300 + rules::touch_radius});
    EXPECT_EQ(count_events(step(apart), EventKind::tag), 0);
}

// The rival heroes stand at 80 and 60 from the striker. The nearer one, hero 1 at 60, is hit: it
// loses its token and gets recovery_ticks less the tick already elapsed. The striker gets
// striker_recovery_ticks minus one, and the untouched hero keeps status 1.
TEST(WorldRules, StrikeHitsTheNearestRivalInReachAndSpendsTheStriker) {
    World world = quiet_world();
    place(world, 1, 0, {0, 0});
    order(world, 1, 0, order_strike, {0, 0});
    place(world, 0, 0, {0, 80});
    place(world, 0, 1, {60, 0});
    world.heroes[0][1].homebound = true;
    auto events = step(world);
    ASSERT_EQ(count_events(events, EventKind::strike), 1);
    EXPECT_EQ(events[0].rival, 1);
    EXPECT_FALSE(world.heroes[0][1].homebound);
    EXPECT_EQ(world.heroes[0][1].recovering, rules::recovery_ticks - 1);
    EXPECT_EQ(world.heroes[1][0].recovering, rules::striker_recovery_ticks - 1);
    EXPECT_EQ(hero_status(world.heroes[0][0]), 1);
    // Spent: no second strike while recovering.
    EXPECT_EQ(count_events(step(world), EventKind::strike), 0);

    // One unit beyond strike_reach, no strike happens.
    World far = quiet_world();
    place(far, 1, 0, {0, 0});
    order(far, 1, 0, order_strike, {0, 0});
    place(far, 0, 0, {0, rules::strike_reach + 1});
    EXPECT_EQ(count_events(step(far), EventKind::strike), 0);
}

// The skill is asked for in extras[0][0]. Without a full charge it yields no event, whatever rival
// stands near.
TEST(WorldRules, SkillPushesRivalsAwayAndNeedsACharge) {
    World world = quiet_world();
    place(world, 1, 0, {0, 0});
    order(world, 1, 0, order_travel, {0, 0});
    world.commands[1].extras[0][0] = option_skill;
    place(world, 0, 0, {0, 200});
    world.heroes[0][0].homebound = true;
    EXPECT_EQ(count_events(step(world), EventKind::skill), 0);  // not charged yet

    world.heroes[1][0].charge = rules::skill_charge_ticks;
    // The rival's spot and token are restored so the charged try starts from the same state as the
    // uncharged one.
    place(world, 0, 0, {0, 200});
    world.heroes[0][0].homebound = true;
    const auto events = step(world);
    ASSERT_EQ(count_events(events, EventKind::skill), 1);
    EXPECT_NEAR(world.heroes[0][0].pos.y, 200 + rules::skill_push, 1e-9);
    EXPECT_FALSE(world.heroes[0][0].homebound);
    EXPECT_EQ(hero_ready(world.heroes[1][0]), 0);

    // The user stands for a while after it, whatever its order.
    order(world, 1, 0, order_travel, {0, -500});
    // After using the skill the hero stands still for this tick even though it is ordered to
    // travel.
    step(world);
    EXPECT_TRUE(world.heroes[1][0].pos == (Vec2{0, 0}));

    // With no rival near, the skill does nothing and ready stays 1, so the charge is not spent.
    World alone = quiet_world();
    place(alone, 1, 0, {0, 0});
    alone.commands[1].extras[0][0] = option_skill;
    alone.heroes[1][0].charge = rules::skill_charge_ticks;
    EXPECT_EQ(count_events(step(alone), EventKind::skill), 0);
    EXPECT_EQ(hero_ready(alone.heroes[1][0]), 1);
}

// The linked point is the hero's position trail_lag ticks earlier. Before that many ticks have
// passed it is the start spot, because place filled the whole history with it.
TEST(WorldRules, LinkedPointTrailsTheHeroByAFixedLag) {
    World world = quiet_world();
    place(world, 0, 0, {0, -500});
    order(world, 0, 0, order_travel, {0, 500});
    std::vector<Vec2> path = {world.heroes[0][0].pos};
    for (int t = 0; t < 3 * rules::trail_lag; ++t) {
        step(world);
        path.push_back(world.heroes[0][0].pos);
        const size_t now = path.size() - 1;
        const Vec2 expected =
            now >= static_cast<size_t>(rules::trail_lag) ? path[now - rules::trail_lag] : path[0];
        ASSERT_TRUE(linked_point(world, 0, 0) == expected) << "tick " << t;
    }
}

// The obstacle's centre is 2 * extra_radius + 1 to the right. The first move of one unit is
// allowed. The second is refused and the velocity reversed, so the object waits one tick and then
// moves back.
TEST(WorldRules, DriftingObjectsMoveAndTurnBackAtObstacles) {
    World world = quiet_world();
    world.extra_points[0] = {0, -500};
    world.extra_velocity[0] = {1, 0};
    world.obstacles.push_back({2 * rules::extra_radius + 1, -500});
    step(world);
    EXPECT_TRUE(world.extra_points[0] == (Vec2{1, -500}));
    step(world);
    EXPECT_TRUE(world.extra_points[0] == (Vec2{1, -500}));
    EXPECT_TRUE(world.extra_velocity[0] == (Vec2{-1, 0}));
    step(world);
    EXPECT_TRUE(world.extra_points[0] == (Vec2{0, -500}));
}
