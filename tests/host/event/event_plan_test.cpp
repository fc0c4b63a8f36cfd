#include "host/event/event_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

TEST(EventPlan, PairingsOfEachFormat) {
    const struct {
        EventFormat format;
        int32_t agents;
        std::vector<std::pair<int32_t, int32_t>> pairings;
    } cases[] = {
        {EventFormat::series, 2, {{0, 1}}},
        {EventFormat::gauntlet, 4, {{0, 1}, {0, 2}, {0, 3}}},
        {EventFormat::round_robin, 4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
        {EventFormat::round_robin, 2, {{0, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const EventPairing& p : event_pairings(c.format, c.agents))
            got.emplace_back(p.first, p.second);
        EXPECT_EQ(got, c.pairings) << c.agents << " agents";
    }
}

// Every game of every pairing once; and while J games are played at once, started in plan
// order and finishing in any order, the finished games of two pairings never differ by more
// than J pairs. Checked at every moment: every prefix of the plan started, and under way the
// worst set of games there can be: with one job the last game started, with more any J of the
// started ones, taken from one pairing, its latest first.
TEST(EventPlan, EveryGameOnceAndThePairingsKeepLevel) {
    for (const int32_t pairings : {1, 3, 6}) {
        for (const int32_t games : {1, 2, 5, 6}) {
            const int64_t count = event_game_count(pairings, games);
            std::set<std::pair<int32_t, int32_t>> seen;
            std::vector<int32_t> pairing_of;
            for (int64_t g = 0; g < count; ++g) {
                const EventGame e = event_game(pairings, games, g);
                ASSERT_TRUE(e.pairing >= 0 && e.pairing < pairings && e.k >= 0 && e.k < games);
                EXPECT_TRUE(seen.emplace(e.pairing, e.k).second) << g;
                // A pairing's own games come in their order, so its seeds and seats do too.
                if (e.k > 0) {
                    EXPECT_TRUE(seen.count({e.pairing, e.k - 1})) << g;
                }
                pairing_of.push_back(e.pairing);
            }
            EXPECT_EQ(static_cast<int64_t>(seen.size()), count);
            for (const int32_t jobs : {1, 2, 3, 4}) {
                for (int64_t started = 1; started <= count; ++started) {
                    // Under way: any `jobs` or fewer of the started games; the worst take
                    // them all from one pairing, the latest first.
                    for (int32_t lagging = 0; lagging < pairings; ++lagging) {
                        std::vector<int64_t> finished(pairings, 0);
                        int32_t under_way = 0;
                        for (int64_t g = started - 1; g >= 0; --g) {
                            const bool may_be_under_way = jobs > 1 || g == started - 1;
                            if (pairing_of[g] == lagging && under_way < jobs && may_be_under_way) {
                                ++under_way;
                                continue;
                            }
                            ++finished[pairing_of[g]];
                        }
                        const auto [low, high] =
                            std::minmax_element(finished.begin(), finished.end());
                        EXPECT_LE(*high - *low, 2 * jobs)
                            << pairings << " pairings, " << games << " games, " << jobs << " jobs, "
                            << started << " started";
                    }
                }
            }
        }
    }
}

}  // namespace

// Within a pairing: seeds S, S+1, ... each twice, the first agent in seat 0 and then in
// seat 1; an odd count ends with one unpaired game.
TEST(EventPlan, PairingGamesTakeEachSeedTwiceWithTheSeatsSwapped) {
    const struct {
        int k, games;
        uint64_t seed;
        int agent0_seat;
        bool paired;
    } cases[] = {{0, 4, 41, 0, true}, {1, 4, 41, 1, true}, {2, 4, 42, 0, true},
                 {3, 4, 42, 1, true}, {3, 5, 42, 1, true}, {4, 5, 43, 0, false}};
    for (const auto& c : cases) {
        const PairingGame g = pairing_game(41, c.k, c.games);
        EXPECT_EQ(g.seed, c.seed) << c.k;
        EXPECT_EQ(g.agent0_seat, c.agent0_seat) << c.k;
        EXPECT_EQ(g.paired, c.paired) << c.k << " of " << c.games;
    }
}
