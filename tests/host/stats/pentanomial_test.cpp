#include "host/stats/pentanomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

void expect_close(double actual, double expected, const char* what) {
    if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
    } else {
        EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
    }
}

}  // namespace

// The expected numbers come from these lines of Python (standard library only):
//
// from math import erf, inf, log, log10, sqrt
//
// def series(counts, elo0, elo1, alpha=0.05, beta=0.05):
//     n = [c + 0.5 for c in counts]  # pairs scoring 0, 0.5, 1, 1.5, 2; half a pair more each
//     x = [k / 4 for k in range(5)]  # a pair's score per game
//     pairs, total = sum(counts), sum(n)
//     mean = sum(a * b for a, b in zip(n, x)) / total
//     var = sum(a * (b - mean) ** 2 for a, b in zip(n, x)) / total
//     se = sqrt(var / pairs)
//     elo = lambda s: inf if s >= 1 else -inf if s <= 0 else -400 * log10(1 / s - 1)
//     s0, s1 = (1 / (1 + 10 ** (-e / 400)) for e in (elo0, elo1))
//     z = 1.959963984540054
//     return (elo(mean), elo(mean - z * se), elo(mean + z * se),
//             0.5 * (1 + erf((mean - 0.5) / se / sqrt(2))),
//             pairs * (s1 - s0) * (2 * mean - s0 - s1) / (2 * var),
//             log(beta / (1 - alpha)), log((1 - beta) / alpha))
TEST(SeriesStats, WorkedExamples) {
    const struct {
        Pentanomial counts;
        SprtSettings sprt;
        double elo, low, high, los, llr;
        SprtVerdict verdict;
    } cases[] = {
        {{{10, 20, 40, 20, 10}},
         {0, 50},
         0,
         -37.74762099975097,
         37.74762099975097,
         0.5,
         -3.3501770102190127,
         SprtVerdict::h0_accepted},
        {{{2, 10, 30, 25, 13}},
         {0, 50},
         79.25655991950212,
         39.80772645858324,
         120.8321205633224,
         0.9999668968059123,
         6.911666999027571,
         SprtVerdict::h1_accepted},
        // One side wins every pair, or every game is drawn: still finite, and the LLR moves.
        {{{0, 0, 0, 0, 8}},
         {0, 50},
         347.69268789239055,
         139.83735928311597,
         inf,
         0.9999577892758826,
         2.6275538748604164,
         SprtVerdict::inconclusive},
        {{{5, 0, 0, 0, 0}},
         {-10, 10},
         -279.58800173440756,
         -inf,
         -41.91487752900009,
         0.008413704741378425,
         -0.4932748856913834,
         SprtVerdict::inconclusive},
        {{{0, 0, 12, 0, 0}},
         {0, 400},
         0,
         -58.25676979858601,
         58.25676979858606,
         0.5,
         -46.59173553719006,
         SprtVerdict::h0_accepted},
        {{{1, 3, 4, 2, 0}},
         {-20, 5},
         -41.89414020800522,
         -163.81998004163833,
         70.2266255525677,
         0.2307676722354537,
         -0.2664647401231101,
         SprtVerdict::inconclusive},
    };
    for (const auto& c : cases) {
        const EloEstimate e = estimate_elo(c.counts);
        expect_close(e.elo, c.elo, "elo");
        expect_close(e.elo_low, c.low, "low");
        expect_close(e.elo_high, c.high, "high");
        expect_close(e.los, c.los, "los");
        const SprtState s = sprt_state(c.counts, c.sprt);
        expect_close(s.llr, c.llr, "llr");
        expect_close(s.lower, -2.9444389791664403, "lower");
        expect_close(s.upper, 2.9444389791664403, "upper");
        EXPECT_EQ(s.verdict, c.verdict) << s.llr;
    }
}

// series([3, 1, 2, 4, 6], 0, 20, 0.1, 0.2)[4:] with the lines above.
TEST(SeriesStats, ErrorRatesSetTheBounds) {
    const SprtState s = sprt_state({{3, 1, 2, 4, 6}}, {0, 20, 0.1, 0.2});
    expect_close(s.llr, 0.35085004987014995, "llr");
    expect_close(s.lower, -1.504077396776274, "lower");
    expect_close(s.upper, 2.0794415416798357, "upper");
    EXPECT_EQ(sprt_state({{0, 0, 0, 0, 0}}, {0, 20}).verdict, SprtVerdict::inconclusive);
    expect_close(elo_from_score(score_from_elo(123.0)), 123.0, "round trip");
}
