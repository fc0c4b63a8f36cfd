// The reasons recomputed for a turn: the commands must be the editions' own, and each hero's
// tactic step, deadlock hold and route search must say what really happened.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "explain/search_tree.h"
#include "explain/turn_explanation.h"
#include "nav/blockers.h"
#include "tests/fixtures/world_fixture.h"

namespace {

// Obstacles in a tight ring: a hero inside cannot see out, a goal inside cannot be left.
void ring(WorldState& state, Vec2 centre) {
    for (int j = 0; j < 16; ++j) {
        const double angle = j * (2 * 3.14159265358979 / 16);
        state.obstacles[state.obstacle_count + j] = {centre.x + 160 * std::cos(angle),
                                                     centre.y + 160 * std::sin(angle)};
    }
    state.obstacle_count += 16;
}

struct Explained {
    std::unique_ptr<TurnExplanation> explanation = std::make_unique<TurnExplanation>();
    CommandRecord command{};

    const HeroDecision& hero(int i) const { return explanation->trace.heroes[i]; }
};

// Explains one turn and requires the command to be the edition's own, byte for byte.
Explained explain(Edition edition, const WorldState& state, TurnMemory memory) {
    Explained e;
    start_turn_explanation(*e.explanation);
    const CommandRecord plain = edition_decide(edition)(state, memory);
    EXPECT_TRUE(explain_turn(edition, state, memory, *e.explanation, e.command));
    EXPECT_EQ(std::memcmp(&plain, &e.command, sizeof plain), 0) << "the explained turn differs";
    return e;
}

// Consecutive route points are joined by one ray: along an axis or a diagonal.
bool is_ray(Vec2 a, Vec2 b) {
    const double dx = std::fabs(a.x - b.x);
    const double dy = std::fabs(a.y - b.y);
    return dx == 0.0 || dy == 0.0 || std::fabs(dx - dy) < 1e-9;
}

struct EndCase {
    const char* name;
    SearchEnd end;
    void (*build)(WorldState& state);
};

const EndCase end_cases[] = {
    {"clear line to the centre", SearchEnd::direct, [](WorldState&) {}},
    {"an obstacle between hero 0 and the centre", SearchEnd::found,
     [](WorldState& s) {
         s.obstacles[0] = {-300.0, 0.0};
         s.obstacle_count = 1;
     }},
    {"the goal (its home) boxed in", SearchEnd::exhausted,
     [](WorldState& s) {
         s.heroes[0].homebound = 1;
         s.home_point = {-200.0, -700.0};
         ring(s, {-200.0, -700.0});
     }},
    {"hero 0 boxed in", SearchEnd::limit,
     [](WorldState& s) {
         ring(s, {-600.0, 0.0});
     }},
};

TEST(ExplainTurn, EachSearchEndIsToldWithItsRoute) {
    for (const EndCase& c : end_cases) {
        SCOPED_TRACE(c.name);
        WorldState state = open_field_state();
        c.build(state);
        const Explained e = explain(Edition::homing, state, fresh_turn_memory());
        const HeroDecision& hero = e.hero(0);
        ASSERT_TRUE(hero.searched);
        const SearchTrace& search = hero.search;
        EXPECT_EQ(search.end, c.end);
        const std::vector<int32_t> route = search_route(search);
        // The route starts at the waypoint the command carries and ends at the goal.
        EXPECT_TRUE(same_point(search.points[route.front()], e.command.targets[0]));
        EXPECT_TRUE(same_point(search.points[route.back()], hero.goal));
        EXPECT_EQ(route.back(), 0);
        for (size_t k = 1; k < route.size(); ++k)
            EXPECT_TRUE(is_ray(search.points[route[k - 1]], search.points[route[k]])) << k;
        switch (c.end) {
            case SearchEnd::direct:
                EXPECT_EQ(search_expansions(search), 0);
                break;
            case SearchEnd::found:
                EXPECT_GT(route.size(), 1u);
                EXPECT_EQ(search_expansions(search), search.head + 1);
                break;
            case SearchEnd::exhausted:
                EXPECT_EQ(search_expansions(search), search.newest + 1);
                break;
            case SearchEnd::limit:
                EXPECT_GE(search.newest, expansion_limit);
                EXPECT_EQ(search_expansions(search), search.head);
                break;
        }
    }
}

TEST(ExplainTurn, TheHeldHeroOfAPairNamesTheOther) {
    WorldState state = open_field_state();
    const Vec2 at[hero_count] = {{-600.0, 0.0}, {-500.0, 0.0}, {600.0, 0.0}};
    for (int i = 0; i < hero_count; ++i) state.heroes[i].pos = at[i];
    const Explained e = explain(Edition::homing, state, travelling_memory(at));
    EXPECT_EQ(e.hero(0).held_with, 1);
    EXPECT_TRUE(same_point(e.command.targets[0], at[0]));
    EXPECT_EQ(e.hero(1).held_with, -1);
    EXPECT_EQ(e.hero(2).held_with, -1);
}

TEST(ExplainTurn, HomingStepsAndTheRivalIntercepted) {
    WorldState state = open_field_state();
    state.heroes[0].status = 0;     // intercepts
    state.heroes[2].homebound = 1;  // heads home
    state.rivals[1].homebound = 1;  // the only homebound rival: the one intercepted
    state.rival_home_point = {100.0, -900.0};
    const Explained e = explain(Edition::homing, state, fresh_turn_memory());
    EXPECT_EQ(e.hero(0).step, TacticStep::intercept);
    EXPECT_EQ(e.hero(0).rival, 1);
    EXPECT_EQ(e.command.orders[0], order_run);
    EXPECT_EQ(e.hero(1).step, TacticStep::travel);
    EXPECT_EQ(e.hero(1).rival, -1);
    EXPECT_EQ(e.hero(2).step, TacticStep::home);
    EXPECT_TRUE(same_point(e.hero(2).goal, state.home_point));
    for (int i = 0; i < hero_count; ++i) EXPECT_TRUE(e.hero(i).searched) << i;
}

TEST(ExplainTurn, ChaseStepsAndCloseRangeActions) {
    WorldState state = open_field_state();
    state.rivals[0].pos = {-500.0, 100.0};  // within 300 of hero 0 only
    state.heroes[0].ready = 1;              // uses its skill
    state.heroes[1].status = 0;             // runs at rival 1
    state.heroes[2].pos = {-450.0, 0.0};    // close too, not ready: strikes
    const Explained e = explain(Edition::chase, state, fresh_turn_memory());
    EXPECT_EQ(e.hero(0).step, TacticStep::chase);
    EXPECT_EQ(e.hero(0).rival, 0);
    EXPECT_EQ(e.hero(0).close, CloseAction::skill);
    EXPECT_TRUE(e.hero(0).searched);
    EXPECT_EQ(e.hero(1).step, TacticStep::run);
    EXPECT_EQ(e.hero(1).rival, 1);
    EXPECT_EQ(e.hero(1).close, CloseAction::none);
    EXPECT_FALSE(e.hero(1).searched);
    EXPECT_EQ(e.hero(2).close, CloseAction::strike);
    EXPECT_EQ(e.command.orders[2], order_strike);
}

TEST(ExplainTurn, ARepeatedTickIsNotAnswered) {
    const WorldState state = open_field_state();
    TurnMemory memory = fresh_turn_memory();
    auto explanation = std::make_unique<TurnExplanation>();
    start_turn_explanation(*explanation);
    CommandRecord command{};
    EXPECT_TRUE(explain_turn(Edition::chase, state, memory, *explanation, command));
    EXPECT_FALSE(explain_turn(Edition::chase, state, memory, *explanation, command));
}

TEST(SearchTree, ARayStoppedByACircleNamesIt) {
    // The goal's forward ray along x meets the obstacle 250 ahead and stops 150 out.
    WorldState state = open_field_state();
    state.heroes[0].pos = {0.0, -300.0};
    state.obstacles[0] = {250.0, 0.0};
    state.obstacles[1] = {0.0, -150.0};  // blocks the straight line, so the search runs
    state.obstacle_count = 2;
    const Explained e = explain(Edition::homing, state, fresh_turn_memory());
    const SearchTrace& search = e.hero(0).search;
    ASSERT_GE(search.newest, 2);
    ASSERT_TRUE(same_point(search.points[1], {150.0, 0.0}));
    const Vec2 blockers[] = {{0.0, -150.0}, {250.0, 0.0}};
    EXPECT_EQ(ray_stopper(search, 1, blockers, 2), 1);
    // The backward ray along x runs its full length.
    ASSERT_TRUE(same_point(search.points[2], {-200.0, 0.0}));
    EXPECT_EQ(ray_stopper(search, 2, blockers, 2), -1);
    EXPECT_EQ(ray_stopper(search, 0, blockers, 2), -1);
}

TEST(SearchTree, ALargeTreeIsThinnedToItsFirstNodesAndTheRoute) {
    WorldState state = open_field_state();
    ring(state, {-600.0, 0.0});
    const Explained e = explain(Edition::homing, state, fresh_turn_memory());
    const SearchTrace& search = e.hero(0).search;
    ASSERT_EQ(search.end, SearchEnd::limit);

    // A route reaching past the cap: the chain from the newest node back to the goal.
    std::vector<int32_t> deep_route;
    for (int32_t k = search.newest; k >= 0; k = search.parents[k]) deep_route.push_back(k);
    const int32_t cap = 50;
    const DrawnTree tree = draw_search_tree(state, 0, search, deep_route, cap);
    int32_t beyond_cap = 0;
    for (const int32_t k : deep_route) beyond_cap += k >= cap ? 1 : 0;
    EXPECT_EQ(tree.nodes.size(), static_cast<size_t>(cap + beyond_cap));
    ASSERT_EQ(tree.parents.size(), tree.nodes.size());
    ASSERT_EQ(tree.met.size(), tree.nodes.size());
    EXPECT_EQ(tree.parents[0], -1);
    for (size_t k = 1; k < tree.nodes.size(); ++k) {
        // Every drawn node's parent is drawn, earlier, and is its parent in the search.
        ASSERT_GE(tree.parents[k], 0);
        ASSERT_LT(tree.parents[k], static_cast<int32_t>(k));
        EXPECT_EQ(tree.nodes[tree.parents[k]], search.parents[tree.nodes[k]]);
        EXPECT_LT(tree.met[k], static_cast<int32_t>(tree.blockers.size()));
    }
    // The circles met are the hero's own ray blockers, the ring's among them.
    Vec2 all[max_ray_blockers];
    const int32_t all_count = gather_ray_blockers(state, 0, all);
    int32_t ring_met = 0;
    for (const Vec2 b : tree.blockers) {
        bool known = false;
        for (int32_t j = 0; j < all_count; ++j) known = known || same_point(b, all[j]);
        EXPECT_TRUE(known) << b.x << ", " << b.y;
        ring_met += std::fabs(distance_between(b, {-600.0, 0.0}) - 160.0) < 1e-6 ? 1 : 0;
    }
    EXPECT_GT(ring_met, 0);
}

}  // namespace
