// Ratings for a pool of agents from the games between them, by maximum likelihood.
//
// The model is logistic on the Elo scale: a beats b with probability
// 1 / (1 + 10^((r_b - r_a) / 400)), a draw counts half a win to each side, and there is no
// prior. The games fix only differences, so the ratings are anchored: the mean rating of the
// agents with finite ratings is 0 (the whole pool's mean when every rating is finite).
//
// Who scored against whom decides whether a rating is finite. Two agents share a group when
// each reaches the other along results "x scored against y" (a win or a draw; a draw counts
// both ways). When the pool is one group every rating is finite. Otherwise the likelihood
// has no maximum, only a supremum where every group that won all its games against another
// sits infinitely far above it. Then:
// - the rated pool is the group with the most agents (then the most games, then the first
//   agent); its ratings come from its games among themselves, as if the others had not
//   played it, which is where the supremum puts them;
// - a group that ranks above the rated pool gets elo +inf and an open upper bound, one below
//   it elo -inf and an open lower bound; a group unordered with the rated pool gets elo NaN
//   and both bounds open;
// - the closed bound of an open group comes from the profile likelihood: the group moves as
//   one (its members keep the gaps of its own fit) and the bound is where twice the
//   log-likelihood ratio to the supremum reaches 3.84, the rated pool re-fitted at each trial.
//   Only the group's games against the rated pool count, which is exact for one agent that
//   played only the rated pool and otherwise can only widen the interval. A group with no
//   games against the rated pool has both bounds open.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// What agent a scored against agent b, in games (not pairs of games).
struct PairingScore {
    int32_t a;
    int32_t b;
    int64_t wins;
    int64_t draws;
    int64_t losses;
};

struct AgentRating {
    double elo;   // +inf above the rated pool, -inf below it, NaN when unordered with it
    double low;   // the 95 % interval: 1.96 standard errors, or the profile bound when open
    double high;  // on the other side; infinite on an open side
    bool low_open;
    bool high_open;
    int32_t group;  // agents that scored against each other both ways, directly or round a cycle
    double within;  // rating among its own group, whose mean there is 0; elo for the rated pool
};

// A group whose ratings are open: above the rated pool (order 1), below it (-1) or unordered
// with it (0). `far_side_open` when no games with the pool bound it on its other side either.
struct OpenGroup {
    int32_t group;
    int8_t order;
    bool far_side_open;
};

struct Ratings {
    std::vector<AgentRating> agents;
    // Of the `within` ratings, agents x agents, row-major, in Elo squared: the inverse of the
    // observed information under the sum-to-zero constraint of each group; 0 across groups.
    std::vector<double> covariance;
    int32_t groups;
    int32_t rated_group;  // whose ratings are finite
    // groups x groups, row-major: 1 when the row group ranks above the column group, -1 when
    // below, 0 for the same group or no order between them.
    std::vector<int8_t> group_order;
    std::vector<OpenGroup> open_groups;  // every group but the rated pool, by number
};

// Why a pool could not be rated.
enum class RatingFailure {
    none,
    too_few_agents,      // fewer than two
    agent_outside_pool,  // `pairing` names an agent outside the pool
    agent_plays_itself,  // `pairing` has an agent play itself
    negative_count,      // `pairing` has a negative count
    not_joined,          // no games join the agents of `parts`
    singular,            // the information matrix is singular
    unsettled,           // Newton's method did not settle within newton_cap steps
    no_bound,            // no profile bound found for an open rating
};

struct RatingProblem {
    RatingFailure failure = RatingFailure::none;
    int32_t pairing = -1;                     // the score at fault, from 0
    std::vector<std::vector<int32_t>> parts;  // for not_joined: the agents, part by part
};

// Newton steps a fit may take before it is reported as unsettled.
constexpr int rating_newton_cap = 200;

// Fits the ratings of `agents` agents (0 to agents - 1 in `scores`; a pairing may appear
// more than once, its counts add up). Returns false with `problem` set when the pool cannot
// be rated: fewer than two agents, a bad pairing, agents with no games joining them, or a
// fit that does not settle.
bool fit_ratings(int32_t agents, std::span<const PairingScore> scores, Ratings& out,
                 RatingProblem& problem);

double rating_covariance(const Ratings& ratings, int32_t a, int32_t b);

// The likelihood that a is stronger than b: Phi((r_a - r_b) / sd(r_a - r_b)) within a group;
// 1 or 0 between ordered groups; 0.5 between unordered groups or for an agent and itself.
double superiority(const Ratings& ratings, int32_t a, int32_t b);
