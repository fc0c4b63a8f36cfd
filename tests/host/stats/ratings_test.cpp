/*
 * Checks the rating fit against results worked out apart from it: values pasted from a second,
 * independent fit, closed formulas for two agents, games generated from known strengths, and the
 * exact text of refusals and notes. Every pool is a list of names plus PairingScore records {a, b,
 * wins, draws, losses}, with wins counted for a, and goes through fit_or_fail before its agents
 * are read. Each agent has an elo, low and high bounds, open flags and a group, and agent pairs
 * have rating_covariance and superiority. Agents whose games leave them outside the rated group
 * get infinite or NaN ratings, and the rated group's finite ratings average zero.
 */
#include "host/stats/ratings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/event/rating_text.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Multiplies an Elo difference into natural-log odds. It is the u in the variance formulas below,
// 1 / (n u^2 s (1 - s)).
constexpr double elo_unit = 0.005756462732485115;  // ln(10) / 400
// The two-sided 95 % normal quantile. An interval is elo minus or plus z95 standard deviations.
constexpr double z95 = 1.959963984540054;

// Expected rating and bounds for one agent. An open side holds an infinity.
struct Interval {
    double elo, low, high;
};

// A pool and what the second, independent fit made of it.
struct CheckedPool {
    const char* title;
    std::vector<std::string> names;
    std::vector<PairingScore> scores;
    // One Interval per name, in the same order as names.
    std::vector<Interval> ratings;
    std::vector<double> covariance;   // row-major over all agents, 0 for open ones
    std::vector<double> superiority;  // row-major: the row agent over the column agent
};

// A failed fit is recorded as a non-fatal failure, with rating_problem_text naming the agents. The
// Ratings is returned as fit_ratings left it either way.
Ratings fit_or_fail(const std::vector<std::string>& names,
                    const std::vector<PairingScore>& scores) {
    Ratings ratings;
    RatingProblem problem;
    EXPECT_TRUE(fit_ratings(static_cast<int32_t>(names.size()), scores, ratings, problem))
        << rating_problem_text(problem, names);
    return ratings;
}

// EXPECT_NEAR cannot compare infinities, because inf - inf is NaN and fails, so an infinite
// expectation must match exactly, sign included.
void expect_near_or_same_infinity(double actual, double expected, double tolerance,
                                  const std::string& what) {
    if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
    } else {
        EXPECT_NEAR(actual, expected, tolerance) << what;
    }
}

// Standard normal distribution function, written as erfc(-x / sqrt 2) / 2; for example, x = 0
// gives 0.5.
double normal_cdf(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Counts as near as whole games allow to what the strengths predict, `games` per pairing.
std::vector<PairingScore> games_from_strengths(const std::vector<double>& strengths, int64_t games,
                                               double draw_share) {
    // Each unordered pair a < b gets one record, with the wins counted for a. For strengths 0 and
    // 100, 1000 games and draw_share 0.2: p = 0.35993, draws = round(143.97) = 144, wins =
    // round(359.93 - 72) = 288 and losses = 568, so a scores (288 + 72) / 1000 = 0.360, close to
    // p.
    std::vector<PairingScore> scores;
    for (int32_t a = 0; a < static_cast<int32_t>(strengths.size()); ++a) {
        for (int32_t b = a + 1; b < static_cast<int32_t>(strengths.size()); ++b) {
            const double p = 1.0 / (1.0 + std::pow(10.0, (strengths[b] - strengths[a]) / 400.0));
            // fewer draws between unequal agents, so that the weaker still has its share
            const int64_t draws =
                std::llround(static_cast<double>(games) * draw_share * 2 * std::min(p, 1 - p));
            // Taking away half the draws keeps a's score, wins plus half the draws, at about games
            // times p.
            const int64_t wins = std::llround(static_cast<double>(games) * p - 0.5 * draws);
            scores.push_back({a, b, wins, draws, games - wins - draws});
        }
    }
    return scores;
}

}  // namespace

// The expected rows are printed by a second fit written apart from this library, in plain
// Python (minorise-maximise ratings, a numerically differentiated Hessian inverted by
// Gauss-Jordan with one agent held fixed, profile bounds by coordinate-wise Newton):
//
//     python3 tests/host/stats/ratings_check.py
//
// Its output is pasted below as printed (then clang-formatted). Tolerances: 1e-6 Elo for ratings,
// 1e-4 Elo for interval bounds, 1e-6 relative for covariances, 1e-8 for likelihoods of superiority.
TEST(Ratings, AgreeWithASecondIndependentFit) {
    // In each pool the covariance and superiority lists hold n times n values, row by row, with n
    // the number of names.
    const CheckedPool pools[] = {
        {"three agents of strengths 0, +100 and -150",
         {"zero", "plus", "minus"},
         {{0, 1, 260, 200, 540}, {0, 2, 603, 200, 197}, {1, 2, 708, 200, 92}},
         {{16.57631690792887, 5.739690726887671, 27.412943088970067},
          {116.53107177405886, 104.90060990661728, 128.16153364150045},
          {-133.10738868198771, -145.04269218933388, -121.17208517464155}},
         {30.569758122881126, -14.349840200300575, -16.219917922580564, -14.34984020008694,
          35.2125714640801, -20.862731263993155, -16.219917922794195, -20.86273126377952,
          37.08264918657372},
         {0.5, 4.194114827374562e-25, 1.0, 1.0, 0.5, 1.0, 6.554729648923408e-51,
          3.5228274540829347e-121, 0.5}},
        {"five agents, the last never drawing",
         {"a", "b", "c", "d", "e"},
         {{0, 1, 106, 120, 174},
          {0, 2, 163, 120, 117},
          {0, 3, 74, 120, 206},
          {0, 4, 251, 0, 149},
          {1, 2, 196, 120, 84},
          {1, 3, 106, 120, 174},
          {1, 4, 281, 0, 119},
          {2, 3, 54, 120, 226},
          {2, 4, 229, 0, 171},
          {3, 4, 308, 0, 92}},
         {{-9.60902419729969, -23.61404189945368, 4.395993504854301},
          {49.85998115487141, 35.69153423595854, 64.02842807378428},
          {-49.81322460544891, -63.97509406225717, -35.65135514864065},
          {109.67583938690588, 94.85480869158923, 124.49687008222253},
          {-100.11357173902869, -114.7832735236968, -85.44386995436057}},
         {51.05886331021646,   -12.417634750381476, -12.180769701059761, -13.58230862556187,
          -12.878150233213347, -12.417634749520763, 52.25746193415615,   -13.117855955540074,
          -12.287852889823027, -14.434118339272283, -12.180769701917084, -13.117855954887139,
          52.2089539086714,    -14.75709078521656,  -12.153237466650616, -13.582308625333853,
          -12.287852889037483, -14.757090785425591, 57.182169879886125,  -16.554917580089203,
          -12.878150233444764, -14.434118339850059, -12.153237466645951, -16.554917579284677,
          56.020423619225454},
         {0.5,
          7.471630030983153e-08,
          0.9998136802044418,
          5.855255138567365e-25,
          0.999999999999998,
          0.9999999252836997,
          0.5,
          1.0,
          1.1893590587489669e-07,
          1.0,
          0.00018631979557515694,
          1.4107261656692464e-18,
          0.5,
          5.041224303490812e-42,
          0.9999937655544203,
          1.0,
          0.9999998810640941,
          1.0,
          0.5,
          1.0,
          2.0375851744559776e-15,
          7.560811129406453e-38,
          6.234445579629581e-06,
          1.0995888680787423e-67,
          0.5}},
        {"uneven games and a missing pairing",
         {"p", "q", "r", "s"},
         {{0, 1, 30, 10, 20}, {1, 2, 5, 2, 9}, {2, 3, 14, 0, 6}, {3, 0, 7, 7, 7}, {0, 2, 3, 1, 2}},
         {{11.45225904609985, -52.58890878367697, 75.49342687587668},
          {-42.618274862140616, -114.13533255241589, 28.898782828134664},
          {63.418749896564954, -19.52065982593158, 146.3581596190615},
          {-32.252734080524135, -116.49323251729531, 51.98776435624704}},
         {1067.6337736351343, 286.7430229569884, -779.1116558885067, -575.265140703616,
          286.7430229307502, 1331.444583792251, -678.8589196232857, -939.3286870997156,
          -779.1116559008094, -678.8589196662299, 1790.711811892643, -332.74123632560395,
          -575.2651406650749, -939.3286870830095, -332.741236380851, 1847.3350641289353},
         {0.5, 0.8971521560928233, 0.21712097287201823, 0.7534691726355816, 0.10284784391043461,
          0.5, 0.05656804334869833, 0.44205696858623517, 0.7828790271273418, 0.9434319566495744,
          0.5, 0.9276318193954373, 0.24653082736236884, 0.5579430314139548, 0.07236818060714162,
          0.5}},
        {"one agent wins every game, one loses every game",
         {"top", "x", "y", "z", "bottom"},
         {{0, 1, 6, 0, 0},
          {0, 2, 3, 0, 0},
          {1, 2, 20, 14, 16},
          {2, 3, 18, 10, 12},
          {1, 3, 25, 5, 10},
          {4, 2, 0, 0, 9},
          {4, 3, 0, 0, 4}},
         {{inf, 287.54553650399953, inf},
          {52.85469668498841, 3.4348940241648123, 102.27449934581202},
          {9.639210624749447, -39.01974838624503, 58.29816963574392},
          {-62.49390730973785, -115.1967521442979, -9.791062475177796},
          {-inf, -inf, -333.72405284001934}},
         {0.0,
          0.0,
          0.0,
          0.0,
          0.0,
          0.0,
          635.778491722433,
          -264.5376962605875,
          -371.2407954618457,
          0.0,
          0.0,
          -264.5376962605876,
          616.3529019961782,
          -351.81520573559044,
          0.0,
          0.0,
          -371.2407954618457,
          -351.8152057355905,
          723.0560011974363,
          0.0,
          0.0,
          0.0,
          0.0,
          0.0,
          0.0},
         {0.5,
          1.0,
          1.0,
          1.0,
          1.0,
          0.0,
          0.5,
          0.8470724924648808,
          0.9940707032643983,
          1.0,
          0.0,
          0.15292750753511922,
          0.5,
          0.9447406105015274,
          1.0,
          0.0,
          0.00592929673560168,
          0.05525938949847262,
          0.5,
          1.0,
          0.0,
          0.0,
          0.0,
          0.0,
          0.5}},
        {"a pair above the pool",
         {"x", "y", "z", "t1", "t2"},
         {{0, 1, 5, 3, 4},
          {1, 2, 6, 2, 3},
          {2, 0, 4, 4, 4},
          {3, 4, 6, 2, 4},
          {3, 0, 5, 0, 0},
          {4, 1, 4, 0, 0},
          {4, 2, 3, 0, 0}},
         {{9.709479127478723, -83.29218213968096, 102.71114039463842},
          {20.844563060234723, -74.37821796412199, 116.06734408459143},
          {-30.554042187713392, -126.07666133133205, 64.96857695590526},
          {inf, 343.70430973093397, inf},
          {inf, 285.25309545963876, inf}},
         {2251.568844590306,
          -1118.3402787140571,
          -1133.2285658762498,
          0.0,
          0.0,
          -1118.3402787140571,
          2360.399642231275,
          -1242.0593635172177,
          0.0,
          0.0,
          -1133.2285658762503,
          -1242.0593635172172,
          2375.2879293934675,
          0.0,
          0.0,
          0.0,
          0.0,
          0.0,
          2586.674701881327,
          -2586.674701881327,
          0.0,
          0.0,
          0.0,
          -2586.674701881327,
          2586.674701881327},
         {0.5,
          0.4464829394283911,
          0.686144395288435,
          0.0,
          0.0,
          0.5535170605716089,
          0.5,
          0.7273795814141195,
          0.0,
          0.0,
          0.313855604711565,
          0.2726204185858805,
          0.5,
          0.0,
          0.0,
          1.0,
          1.0,
          1.0,
          0.5,
          0.7172311624358941,
          1.0,
          1.0,
          1.0,
          0.28276883756410587,
          0.5}},
        {"two agents",
         {"first", "second"},
         {{0, 1, 613, 120, 267}},
         {{62.693462312738156, 51.217714664275775, 74.16920996120054},
          {-62.693462312738156, -74.16920996120054, -51.217714664275775}},
         {34.281972093974915, -34.281972093974915, -34.281972093974915, 34.281972093974915},
         {0.5, 1.0, 4.691525174490513e-27, 0.5}},
    };
    for (const CheckedPool& pool : pools) {
        // Labels every failure below with the pool's title.
        SCOPED_TRACE(pool.title);
        const Ratings ratings = fit_or_fail(pool.names, pool.scores);
        const int32_t n = static_cast<int32_t>(pool.names.size());
        // Keeps the indexing by agent below inside the vector.
        ASSERT_EQ(ratings.agents.size(), pool.names.size());
        for (int32_t a = 0; a < n; ++a) {
            const AgentRating& r = ratings.agents[a];
            const Interval& want = pool.ratings[a];
            const std::string who = pool.names[a];
            expect_near_or_same_infinity(r.elo, want.elo, 1e-6, who + " elo");
            expect_near_or_same_infinity(r.low, want.low, 1e-4, who + " low");
            expect_near_or_same_infinity(r.high, want.high, 1e-4, who + " high");
            // A bound is open exactly when the second fit printed it as an infinity.
            EXPECT_EQ(r.low_open, std::isinf(want.low)) << who;
            EXPECT_EQ(r.high_open, std::isinf(want.high)) << who;
            for (int32_t b = 0; b < n; ++b) {
                // Row-major: row a, column b is at a * n + b.
                const double cov = pool.covariance[static_cast<size_t>(a) * n + b];
                // Relative tolerance with a floor of 1, so the exact zeros of open agents are
                // compared absolutely.
                EXPECT_NEAR(rating_covariance(ratings, a, b), cov,
                            1e-6 * std::max(1.0, std::fabs(cov)))
                    << who << " with " << pool.names[b];
                EXPECT_NEAR(superiority(ratings, a, b),
                            pool.superiority[static_cast<size_t>(a) * n + b], 1e-8)
                    << who << " over " << pool.names[b];
            }
        }
    }
}

// The anchor and the constraint behind the covariance: the finite ratings average 0, and a
// shift of the whole rated pool is no uncertainty at all (each covariance row sums to 0).
TEST(Ratings, AnchorTheRatedPoolAtMeanZero) {
    const struct {
        const char* title;
        std::vector<std::string> names;
        std::vector<PairingScore> scores;
    } pools[] = {
        {"three", {"a", "b", "c"}, games_from_strengths({300, 0, -50}, 200, 0.1)},
        {"a chain", {"a", "b", "c", "d"}, {{0, 1, 4, 1, 3}, {1, 2, 9, 0, 2}, {2, 3, 1, 1, 1}}},
        {"one loses everything",
         {"a", "b", "c", "d"},
         {{0, 1, 5, 5, 5}, {1, 2, 6, 1, 2}, {2, 0, 3, 3, 3}, {3, 0, 0, 0, 8}}},
    };
    for (const auto& pool : pools) {
        SCOPED_TRACE(pool.title);
        const Ratings ratings = fit_or_fail(pool.names, pool.scores);
        const int32_t n = static_cast<int32_t>(pool.names.size());
        double sum = 0;
        double largest = 0;
        for (int32_t a = 0; a < n; ++a) {
            // Only agents in the rated group have finite ratings, so the mean and the row sums
            // count only them.
            if (ratings.agents[a].group != ratings.rated_group) continue;
            sum += ratings.agents[a].elo;
            largest = std::max(largest, std::fabs(ratings.agents[a].elo));
            double row = 0;
            for (int32_t b = 0; b < n; ++b) {
                if (ratings.agents[b].group == ratings.rated_group) {
                    row += rating_covariance(ratings, a, b);
                }
            }
            // A row of zero sum says that moving every rated agent by the same amount costs no
            // likelihood. The tolerance grows with the agent's own variance.
            EXPECT_NEAR(row, 0.0, 1e-9 * rating_covariance(ratings, a, a)) << pool.names[a];
        }
        // Makes sure the ratings are not all near zero, which would let the mean check below pass
        // trivially.
        EXPECT_GT(largest, 1.0);
        EXPECT_NEAR(sum, 0.0, 1e-9 * largest);
    }
}

// Two agents: the difference is the Elo of the score, -400 log10(1/s - 1), whatever the
// count, and its variance is 1 / (n u^2 s (1 - s)) with u = ln(10) / 400.
TEST(Ratings, TwoAgentsFollowTheScore) {
    // Lopsided counts included: a million draws and one win gives s just above 0.5, and 999999
    // wins with one loss gives s near 1, with all three counts still split.
    const PairingScore cases[] = {
        {0, 1, 3, 0, 1},       {0, 1, 1, 0, 3},        {0, 1, 50, 0, 50},     {0, 1, 0, 7, 1},
        {0, 1, 613, 120, 267}, {0, 1, 9000, 900, 100}, {0, 1, 1, 1000000, 0}, {0, 1, 999999, 0, 1},
    };
    const std::vector<std::string> names{"a", "b"};
    for (const PairingScore& games : cases) {
        SCOPED_TRACE(::testing::Message()
                     << games.wins << "-" << games.draws << "-" << games.losses);
        const Ratings ratings = fit_or_fail(names, {games});
        const double n = static_cast<double>(games.wins + games.draws + games.losses);
        // For example, 3-0-1 gives s = 0.75 and a difference of 400 log10 3 = 190.85.
        const double s = (static_cast<double>(games.wins) + 0.5 * games.draws) / n;
        const double difference = -400.0 * std::log10(1.0 / s - 1.0);
        const AgentRating& a = ratings.agents[0];
        const AgentRating& b = ratings.agents[1];
        EXPECT_NEAR(a.elo - b.elo, difference, 1e-9 * std::max(1.0, std::fabs(difference)));
        // With two agents at mean zero, b is -a.
        EXPECT_DOUBLE_EQ(a.elo, -b.elo);
        const double variance = 1.0 / (n * elo_unit * elo_unit * s * (1.0 - s));
        // a is half the difference and b its negative, so var(a) is a quarter of the difference's
        // variance and cov(a, b) is minus that quarter.
        EXPECT_NEAR(rating_covariance(ratings, 0, 0), variance / 4, 1e-9 * variance);
        EXPECT_NEAR(rating_covariance(ratings, 0, 1), -variance / 4, 1e-9 * variance);
        // The interval is 2 z95 sd(a) wide, with sd(a) = sqrt(variance) / 2.
        EXPECT_NEAR(a.high - a.low, 2 * z95 * std::sqrt(variance) / 2, 1e-9 * std::sqrt(variance));
        // Superiority is Phi of the difference over its own standard deviation, and the two
        // directions add up to 1.
        EXPECT_NEAR(superiority(ratings, 0, 1), normal_cdf(difference / std::sqrt(variance)),
                    1e-12);
        EXPECT_NEAR(superiority(ratings, 0, 1) + superiority(ratings, 1, 0), 1.0, 1e-12);
        // Every case has results on both sides, or draws, so both agents share one group and no
        // group is open.
        EXPECT_TRUE(ratings.open_groups.empty());
    }
}

// Worked by hand: 3 wins and 1 loss. s = 3/4, so a - b = 400 log10 3 = 190.848501887865 and
// a = 95.4242509439325 (mean 0). Information about a - b: 4 u^2 (3/4)(1/4) = 3 u^2 / 4, so
// var(a) = var(a - b) / 4 = 1 / (3 u^2) and sd(a) = 400 / (ln 10 sqrt 3) = 100.296014413765;
// a's interval is 95.4242509439325 -+ 1.95996398454005 sd = [-101.152325099956,
// 292.000826987821]; LOS = Phi(95.4242509439325 / 100.296014413765) = 0.829305954782879.
//
// One agent wins all n games: the winner alone is the rated pool (the first of two equal
// groups) at 0, and the loser's rating d has log-likelihood n log(1 / (1 + e^(u d))) with
// supremum 0. Twice the drop is 3.84 where 1 / (1 + e^(u d)) = P = e^(-3.84 / (2 n)), so the
// loser's upper bound is -ln(P / (1 - P)) / u: -269.663330506874 for n = 10, -684.942530756340
// for n = 100, and +306.146270712281 for a single game. Won by the second agent instead, the
// first stays the rated pool and the winner's lower bound is the same with the sign turned.
TEST(Ratings, HandWorkedPools) {
    {
        const Ratings ratings = fit_or_fail({"a", "b"}, {{0, 1, 3, 0, 1}});
        EXPECT_NEAR(ratings.agents[0].elo, 95.4242509439325, 1e-9);
        EXPECT_NEAR(ratings.agents[0].low, -101.152325099956, 1e-9);
        EXPECT_NEAR(ratings.agents[0].high, 292.000826987821, 1e-9);
        EXPECT_NEAR(superiority(ratings, 0, 1), 0.829305954782879, 1e-12);
    }
    // b is the open one throughout: a, the first of two single-agent groups, is the rated pool.
    const struct {
        // Whether b won every game, and the one bound of b that stays finite.
        PairingScore games;
        bool b_above;
        double bound;  // b's closed bound
    } sweeps[] = {
        {{0, 1, 10, 0, 0}, false, -269.663330506874}, {{0, 1, 100, 0, 0}, false, -684.942530756340},
        {{0, 1, 1, 0, 0}, false, 306.146270712281},   {{0, 1, 0, 0, 10}, true, 269.663330506874},
        {{1, 0, 100, 0, 0}, true, 684.942530756340},
    };
    for (const auto& sweep : sweeps) {
        SCOPED_TRACE(::testing::Message() << sweep.games.a << " over " << sweep.games.b << ": "
                                          << sweep.games.wins << "-" << sweep.games.losses);
        const Ratings ratings = fit_or_fail({"a", "b"}, {sweep.games});
        const AgentRating& a = ratings.agents[0];
        const AgentRating& b = ratings.agents[1];
        EXPECT_EQ(ratings.rated_group, a.group);
        // a alone is the rated pool, fixed at 0 with an interval of zero width.
        EXPECT_EQ(a.elo, 0.0);
        EXPECT_EQ(a.low, 0.0);
        EXPECT_EQ(a.high, 0.0);
        EXPECT_EQ(b.elo, sweep.b_above ? inf : -inf);
        EXPECT_NEAR(sweep.b_above ? b.low : b.high, sweep.bound, 1e-7);
        EXPECT_EQ(sweep.b_above ? b.high : b.low, sweep.b_above ? inf : -inf);
        EXPECT_EQ(b.high_open, sweep.b_above);
        EXPECT_EQ(b.low_open, !sweep.b_above);
        // Across groups superiority is exactly 0 or 1, with no uncertainty.
        EXPECT_EQ(superiority(ratings, 1, 0), sweep.b_above ? 1.0 : 0.0);
        EXPECT_EQ(superiority(ratings, 0, 1), sweep.b_above ? 0.0 : 1.0);
        const std::string note = open_ratings_note(ratings, std::vector<std::string>{"a", "b"});
        EXPECT_NE(note.find(sweep.b_above ? "{b} ranks above the rated pool: no upper bound"
                                          : "{b} ranks below the rated pool: no lower bound"),
                  std::string::npos)
            << note;
    }
}

// Pools that cannot be rated say why, naming the agents that no games join.
TEST(Ratings, RefuseWhatCannotBeRated) {
    // Pairings are numbered from 1 in the messages. A record with zero games, like {1, 2, 0, 0,
    // 0}, joins nobody, while draws alone, like {3, 0, 0, 5, 0}, do join. Each group is written in
    // name order, and the groups follow the order of their first members.
    const struct {
        std::vector<std::string> names;
        std::vector<PairingScore> scores;
        const char* problem;
    } cases[] = {
        {{"a"}, {}, "a pool needs at least two agents"},
        {{"a", "b"}, {{0, 2, 1, 0, 0}}, "pairing 1 names an agent outside the pool of 2"},
        {{"a", "b"},
         {{0, 1, 1, 0, 0}, {-1, 1, 1, 0, 0}},
         "pairing 2 names an agent outside the pool of 2"},
        {{"a", "b"}, {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}}, "pairing 2 has an agent play itself"},
        {{"a", "b"}, {{0, 1, 3, -1, 0}}, "pairing 1 has a negative count"},
        {{"A", "B"}, {}, "no games join {A} and {B}"},
        {{"A", "B", "C"}, {{0, 1, 2, 1, 0}}, "no games join {A, B} and {C}"},
        {{"A", "B", "C"}, {{1, 0, 2, 1, 0}, {1, 2, 0, 0, 0}}, "no games join {A, B} and {C}"},
        {{"A", "B", "C", "D"},
         {{0, 2, 1, 0, 1}, {1, 3, 0, 0, 0}},
         "no games join {A, C}, {B} and {D}"},
        {{"A", "B", "C", "D"},
         {{3, 0, 0, 5, 0}, {1, 2, 1, 0, 0}},
         "no games join {A, D} and {B, C}"},
    };
    for (const auto& c : cases) {
        Ratings ratings;
        RatingProblem problem;
        // Each refusal must both fail the fit and produce exactly this text.
        EXPECT_FALSE(fit_ratings(static_cast<int32_t>(c.names.size()), c.scores, ratings, problem))
            << c.problem;
        EXPECT_EQ(rating_problem_text(problem, c.names), c.problem);
    }
}

// Open ratings: where each agent stands against the rated pool, which bounds are open, what
// the note says, and the likelihoods of superiority across groups.
TEST(Ratings, OpenRatingsAroundTheRatedPool) {
    // NaN marks an agent that no results order against the rated pool.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double finite = 0;  // any finite rating
    struct Shape {
        double elo;  // inf, -inf, nan, or `finite`
        bool low_open, high_open;
    };
    // Expected exact superiority; across groups it is 0, 0.5 or 1.
    struct Superiority {
        int32_t a, b;
        double los;
    };
    const struct {
        const char* title;
        std::vector<std::string> names;
        std::vector<PairingScore> scores;
        std::vector<Shape> shapes;
        const char* note;
        std::vector<Superiority> superiorities;
    } cases[] = {
        {"a pair above the pool",
         {"x", "y", "z", "t1", "t2"},
         {{0, 1, 5, 3, 4},
          {1, 2, 6, 2, 3},
          {2, 0, 4, 4, 4},
          {3, 4, 6, 2, 4},
          {3, 0, 5, 0, 0},
          {4, 1, 4, 0, 0},
          {4, 2, 3, 0, 0}},
         {{finite, false, false},
          {finite, false, false},
          {finite, false, false},
          {inf, false, true},
          {inf, false, true}},
         "{t1, t2} ranks above the rated pool: no upper bound (its other bound moves the group "
         "as one)",
         {{3, 0, 1}, {0, 4, 0}, {4, 2, 1}}},
        {"a chain above the pool",
         {"x", "y", "m", "s"},
         {{0, 1, 3, 2, 3}, {2, 0, 4, 0, 0}, {3, 2, 3, 0, 0}},
         {{finite, false, false}, {finite, false, false}, {inf, false, true}, {inf, true, true}},
         "{m} ranks above the rated pool: no upper bound; {s} ranks above the rated pool: no "
         "upper bound, and no games with the pool bound it on the other side",
         {{3, 2, 1}, {3, 1, 1}, {1, 2, 0}}},
        {"one agent below the pool, another unordered with it",
         {"x", "y", "m", "u"},
         {{0, 1, 3, 2, 3}, {0, 2, 4, 0, 0}, {3, 2, 3, 0, 0}},
         {{finite, false, false}, {finite, false, false}, {-inf, true, false}, {nan, true, true}},
         "{m} ranks below the rated pool: no lower bound; {u} has no results that order it with "
         "the rated pool",
         {{3, 0, 0.5}, {1, 3, 0.5}, {3, 2, 1}, {2, 0, 0}}},
        {"a chain of single agents: the one with the most games is the rated pool",
         {"a", "b", "c"},
         {{0, 1, 3, 0, 0}, {1, 2, 2, 0, 0}},
         {{inf, false, true}, {finite, false, false}, {-inf, true, false}},
         "{a} ranks above the rated pool: no upper bound; {c} ranks below the rated pool: no "
         "lower bound",
         {{0, 2, 1}, {2, 1, 0}}},
        {"the largest group is the rated pool, whatever the agents' order",
         {"w", "x", "y", "z"},
         {{0, 1, 2, 0, 0}, {1, 2, 3, 1, 1}, {2, 3, 2, 2, 2}, {3, 1, 1, 0, 4}},
         {{inf, false, true},
          {finite, false, false},
          {finite, false, false},
          {finite, false, false}},
         "{w} ranks above the rated pool: no upper bound",
         {{0, 3, 1}, {2, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const Ratings ratings = fit_or_fail(c.names, c.scores);
        for (size_t a = 0; a < c.shapes.size(); ++a) {
            const AgentRating& r = ratings.agents[a];
            const Shape& want = c.shapes[a];
            // NaN never equals itself, so EXPECT_EQ cannot check it.
            if (std::isnan(want.elo)) {
                EXPECT_TRUE(std::isnan(r.elo)) << c.names[a];
            } else if (std::isinf(want.elo)) {
                EXPECT_EQ(r.elo, want.elo) << c.names[a];
            } else {
                EXPECT_TRUE(std::isfinite(r.elo)) << c.names[a];
                // A finite rating must belong to the rated group.
                EXPECT_EQ(r.group, ratings.rated_group) << c.names[a];
            }
            EXPECT_EQ(r.low_open, want.low_open) << c.names[a];
            EXPECT_EQ(r.high_open, want.high_open) << c.names[a];
            // An open flag must go together with an infinite bound on that side.
            EXPECT_EQ(std::isinf(r.low), want.low_open) << c.names[a];
            EXPECT_EQ(std::isinf(r.high), want.high_open) << c.names[a];
            if (!want.low_open && !want.high_open) {
                EXPECT_LE(r.low, r.high) << c.names[a];
            }
        }
        EXPECT_EQ(open_ratings_note(ratings, c.names), c.note);
        for (const Superiority& s : c.superiorities) {
            // Compared exactly: across groups the values are whole or one half.
            EXPECT_EQ(superiority(ratings, s.a, s.b), s.los)
                << c.names[s.a] << " over " << c.names[s.b];
        }
    }
}

// Inside a group above the pool the members keep the gaps of their own games: t1 scored 7
// of 12 against t2, so t1 sits -400 log10(5/7) above t2 in its group and in its lower bound.
TEST(Ratings, AnOpenGroupKeepsItsOwnGaps) {
    // t1 against t2 is 6-2-4, so t1 scored 7 of 12, and the gap is -400 log10(5/7) = 58.45 Elo.
    const Ratings ratings = fit_or_fail({"x", "y", "z", "t1", "t2"}, {{0, 1, 5, 3, 4},
                                                                      {1, 2, 6, 2, 3},
                                                                      {2, 0, 4, 4, 4},
                                                                      {3, 4, 6, 2, 4},
                                                                      {3, 0, 5, 0, 0},
                                                                      {4, 1, 4, 0, 0},
                                                                      {4, 2, 3, 0, 0}});
    const AgentRating& t1 = ratings.agents[3];
    const AgentRating& t2 = ratings.agents[4];
    const double gap = -400.0 * std::log10(5.0 / 7.0);
    // within holds each member's place inside its own group, centred on zero.
    EXPECT_NEAR(t1.within - t2.within, gap, 1e-9);
    EXPECT_NEAR(t1.within + t2.within, 0.0, 1e-9);
    // The lower bound shifts the whole group together, so the members' bounds keep the same gap.
    EXPECT_NEAR(t1.low - t2.low, gap, 1e-7);
    // The variance comes only from the 12 games between t1 and t2.
    const double variance = 1.0 / (12 * elo_unit * elo_unit * (7.0 / 12) * (5.0 / 12));
    EXPECT_NEAR(superiority(ratings, 3, 4), normal_cdf(gap / std::sqrt(variance)), 1e-12);
    // An open agent has no covariance with the rated pool.
    EXPECT_EQ(rating_covariance(ratings, 3, 0), 0.0);
}

// The same games listed another way (from the other side, or split over several records)
// rate the same.
TEST(Ratings, TheListingOfTheGamesDoesNotMatter) {
    // The first case lists each pairing from the other side, with wins and losses swapped. The
    // second splits 5-2-3 into 2-0-3, b's 0-2-0 and 3-0-0. The third leaves agents open, splits
    // 4-4-1 and adds a record with no games.
    const struct {
        std::vector<PairingScore> one;
        std::vector<PairingScore> other;
    } cases[] = {
        {{{0, 1, 5, 2, 3}, {1, 2, 4, 4, 1}, {2, 0, 2, 1, 6}},
         {{1, 0, 3, 2, 5}, {2, 1, 1, 4, 4}, {0, 2, 6, 1, 2}}},
        {{{0, 1, 5, 2, 3}, {1, 2, 4, 4, 1}, {2, 0, 2, 1, 6}},
         {{0, 1, 2, 0, 3}, {1, 0, 0, 2, 0}, {0, 1, 3, 0, 0}, {2, 1, 1, 4, 4}, {2, 0, 2, 1, 6}}},
        {{{0, 1, 5, 0, 0}, {1, 2, 4, 4, 1}, {2, 0, 0, 0, 6}},
         {{1, 0, 0, 0, 5}, {1, 2, 4, 0, 1}, {2, 1, 0, 4, 0}, {0, 2, 6, 0, 0}, {0, 2, 0, 0, 0}}},
    };
    const std::vector<std::string> names{"a", "b", "c"};
    for (const auto& c : cases) {
        const Ratings one = fit_or_fail(names, c.one);
        const Ratings other = fit_or_fail(names, c.other);
        for (int32_t a = 0; a < 3; ++a) {
            // Infinite ratings in the third case must match exactly.
            expect_near_or_same_infinity(other.agents[a].elo, one.agents[a].elo, 1e-9, "elo");
            expect_near_or_same_infinity(other.agents[a].low, one.agents[a].low, 1e-7, "low");
            expect_near_or_same_infinity(other.agents[a].high, one.agents[a].high, 1e-7, "high");
            for (int32_t b = 0; b < 3; ++b) {
                EXPECT_NEAR(rating_covariance(other, a, b), rating_covariance(one, a, b), 1e-9);
            }
        }
        EXPECT_EQ(open_ratings_note(other, names), open_ratings_note(one, names));
    }
}

// Many games generated from known strengths come back as those strengths, centred.
TEST(Ratings, ManyGamesRecoverKnownStrengths) {
    // One million games per pairing, so rounding to whole games moves each score by about a
    // millionth. Strengths 1200 apart still leave the weaker about 999 wins, so every agent stays
    // in one group.
    const struct {
        std::vector<double> strengths;
        double draw_share;
    } cases[] = {
        {{0, 100, -150}, 0.2},
        {{0, 400, 800, 1200}, 0.0},
        {{-30, 10, 20, 0, 500, -700}, 0.5},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        double mean = 0;
        for (const double s : c.strengths) {
            names.push_back("agent" + std::to_string(names.size()));
            mean += s / static_cast<double>(c.strengths.size());
        }
        const Ratings ratings =
            fit_or_fail(names, games_from_strengths(c.strengths, 1000000, c.draw_share));
        for (size_t a = 0; a < c.strengths.size(); ++a) {
            // The fit centres the pool at mean zero, so each expected strength is shifted down by
            // the strengths' mean. The tolerance is half an Elo.
            EXPECT_NEAR(ratings.agents[a].elo, c.strengths[a] - mean, 0.5) << names[a];
            // With this many games each interval is narrow but still strictly contains its rating.
            EXPECT_LT(ratings.agents[a].low, ratings.agents[a].elo) << names[a];
            EXPECT_GT(ratings.agents[a].high, ratings.agents[a].elo) << names[a];
        }
    }
}
