/*
 * Turns pentanomial pair counts into strength estimates. pair_moments pads each of the five counts
 * by half a pair and gives the mean and variance of a pair's per-game score. estimate_elo maps
 * that mean and its standard error to Elo, a 95% interval and a likelihood of superiority.
 * sprt_state weighs the same moments in a log-likelihood ratio against bounds set by alpha and
 * beta.
 */
#include "host/stats/pentanomial.h"

#include <cmath>
#include <limits>

#include "host/stats/normal.h"

namespace {

constexpr double pseudo_pairs = 0.5;

struct Moments {
    double mean;
    double variance;
};

// Mean and variance of a pair's score per game (its total over two games, halved).
Moments pair_moments(const Pentanomial& counts) {
    double total = 0;
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
        const double n = static_cast<double>(counts.pairs[k]) + pseudo_pairs;
        total += n;
        // Outcome k is k points over two games, so k/4 is the per-game score: k = 3 gives 0.75.
        sum += n * (k / 4.0);
    }
    const double mean = sum / total;
    double squares = 0;
    for (int k = 0; k < 5; ++k) {
        const double n = static_cast<double>(counts.pairs[k]) + pseudo_pairs;
        // Divides by the padded total, not total minus one.
        squares += n * (k / 4.0 - mean) * (k / 4.0 - mean);
    }
    return {mean, squares / total};
}

}  // namespace

int64_t pentanomial_pairs(const Pentanomial& counts) {
    int64_t pairs = 0;
    for (const int64_t n : counts.pairs) pairs += n;
    return pairs;
}

double elo_from_score(double score) {
    if (score <= 0) return -std::numeric_limits<double>::infinity();
    if (score >= 1) return std::numeric_limits<double>::infinity();
    return -400.0 * std::log10(1.0 / score - 1.0);
}

double score_from_elo(double elo) {
    return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0));
}

EloEstimate estimate_elo(const Pentanomial& counts) {
    const Moments m = pair_moments(counts);
    EloEstimate e{};
    e.pairs = pentanomial_pairs(counts);
    e.score = m.mean;
    e.variance = m.variance;
    // Uses the observed pair count, not the padded total.
    const double stderr_score = std::sqrt(m.variance / static_cast<double>(e.pairs));
    e.elo = elo_from_score(m.mean);
    e.elo_low = elo_from_score(m.mean - normal_quantile_975 * stderr_score);
    e.elo_high = elo_from_score(m.mean + normal_quantile_975 * stderr_score);
    e.los = normal_below(m.mean - 0.5, stderr_score);
    return e;
}

SprtState sprt_state(const Pentanomial& counts, const SprtSettings& settings) {
    SprtState state{};
    // With the default alpha = beta = 0.05, lower is log(0.05/0.95), about -2.94, and upper is
    // about +2.94.
    state.lower = std::log(settings.beta / (1.0 - settings.alpha));
    state.upper = std::log((1.0 - settings.beta) / settings.alpha);
    const int64_t pairs = pentanomial_pairs(counts);
    // With no pairs, llr stays 0 and the verdict stays inconclusive, the enum's first value.
    if (pairs == 0) return state;
    const Moments m = pair_moments(counts);
    const double s0 = score_from_elo(settings.elo0);
    const double s1 = score_from_elo(settings.elo1);
    // Positive when the mean per-game score lies above the midpoint of s0 and s1, and it grows
    // with the pair count.
    state.llr =
        static_cast<double>(pairs) * (s1 - s0) * (2.0 * m.mean - s0 - s1) / (2.0 * m.variance);
    state.verdict = state.llr >= state.upper   ? SprtVerdict::h1_accepted
                    : state.llr <= state.lower ? SprtVerdict::h0_accepted
                                               : SprtVerdict::inconclusive;
    return state;
}
