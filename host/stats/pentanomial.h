// How much stronger one agent is than another, from games played in pairs: each seed twice,
// the seats swapped. The two games of a pair share a map and are not independent, so the
// statistics count each pair's total for the agent under test, one of five outcomes.
#pragma once

#include <cstdint>

// Pairs in which the agent under test scored 0, 0.5, 1, 1.5 and 2 (a win 1, a draw 0.5).
struct Pentanomial {
    int64_t pairs[5];
};

// Every pair counted, whatever its outcome.
int64_t pentanomial_pairs(const Pentanomial& counts);

// Elo is logistic: a score s per game is worth -400 log10(1/s - 1).
struct EloEstimate {
    int64_t pairs;
    double score;     // mean score per game of the agent under test
    double variance;  // of a pair's score per game
    double elo;
    double elo_low;  // the 95 % interval; infinite when the score's interval leaves (0, 1)
    double elo_high;
    double los;  // likelihood that the agent under test is the stronger
};

// Every outcome counts half a pair more than was seen, so a one-sided or all-drawn series
// still gives a finite estimate and a variance above zero. Needs at least one pair.
EloEstimate estimate_elo(const Pentanomial& counts);

double elo_from_score(double score);  // infinite outside (0, 1)
double score_from_elo(double elo);

// A sequential test of "agent under test is elo0 stronger" (H0) against "elo1 stronger" (H1).
struct SprtSettings {
    double elo0;
    double elo1;
    double alpha = 0.05;
    double beta = 0.05;
};
enum class SprtVerdict { inconclusive, h0_accepted, h1_accepted };

struct SprtState {
    double llr;
    double lower;  // log(beta / (1 - alpha))
    double upper;  // log((1 - beta) / alpha)
    SprtVerdict verdict;
};
// The log-likelihood ratio under the normal approximation of the pair scores.
SprtState sprt_state(const Pentanomial& counts, const SprtSettings& settings);
