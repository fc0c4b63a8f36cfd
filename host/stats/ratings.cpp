#include "host/stats/ratings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "host/stats/normal.h"

namespace {

constexpr double elo_unit = 0.005756462732485115;  // ln(10) / 400: one Elo in natural log-odds
constexpr double bound_drop =
    normal_quantile_975 * normal_quantile_975;  // twice the log-likelihood ratio at a 95 % bound
constexpr double settled_elo = 1e-10;           // Newton stops once no rating moves more than this
constexpr double bound_resolution = 1e-9;       // Elo, for the profile bounds
constexpr int bisection_cap = 200;
constexpr double infinity = std::numeric_limits<double>::infinity();

struct Pool {
    int32_t size;
    std::vector<double> scored;  // size x size: what the row agent scored against the column one

    double score(int32_t a, int32_t b) const { return scored[static_cast<size_t>(a) * size + b]; }
    double games(int32_t a, int32_t b) const { return score(a, b) + score(b, a); }
};

// A maximisation over the ratings of `free`, whose mean stays 0, against the agents in
// `pinned` held where `rating` puts them. Games among the pinned agents are left out, and so
// are all games with agents in neither list.
struct Problem {
    const Pool* pool;
    std::vector<int32_t> free;
    std::vector<int32_t> pinned;
    std::vector<double> rating;  // per agent of the pool, in Elo
};

// log(1 / (1 + e^-x)) without overflow on either side.
double log_sigmoid(double x) {
    return x >= 0 ? -std::log1p(std::exp(-x)) : x - std::log1p(std::exp(x));
}

double sigmoid(double x) {
    if (x >= 0) return 1.0 / (1.0 + std::exp(-x));
    const double e = std::exp(x);
    return e / (1.0 + e);
}

double pairing_log_likelihood(const Problem& p, int32_t a, int32_t b) {
    const double x = elo_unit * (p.rating[a] - p.rating[b]);
    const double ab = p.pool->score(a, b);
    const double ba = p.pool->score(b, a);
    double sum = 0;
    if (ab > 0) sum += ab * log_sigmoid(x);
    if (ba > 0) sum += ba * log_sigmoid(-x);
    return sum;
}

double log_likelihood(const Problem& p) {
    double sum = 0;
    for (size_t i = 0; i < p.free.size(); ++i) {
        for (size_t j = i + 1; j < p.free.size(); ++j) {
            sum += pairing_log_likelihood(p, p.free[i], p.free[j]);
        }
        for (const int32_t b : p.pinned) sum += pairing_log_likelihood(p, p.free[i], b);
    }
    return sum;
}

// Inverts the size x size matrix `a` (destroyed) into `inverse` by Gauss-Jordan elimination
// with partial pivoting. False when a pivot vanishes.
bool invert(std::vector<double>& a, size_t size, std::vector<double>& inverse) {
    inverse.assign(size * size, 0.0);
    for (size_t i = 0; i < size; ++i) inverse[i * size + i] = 1.0;
    for (size_t col = 0; col < size; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < size; ++row) {
            if (std::fabs(a[row * size + col]) > std::fabs(a[pivot * size + col])) pivot = row;
        }
        if (!(std::fabs(a[pivot * size + col]) > 0)) return false;
        if (pivot != col) {
            for (size_t k = 0; k < size; ++k) {
                std::swap(a[pivot * size + k], a[col * size + k]);
                std::swap(inverse[pivot * size + k], inverse[col * size + k]);
            }
        }
        const double scale = 1.0 / a[col * size + col];
        for (size_t k = 0; k < size; ++k) {
            a[col * size + k] *= scale;
            inverse[col * size + k] *= scale;
        }
        for (size_t row = 0; row < size; ++row) {
            const double factor = a[row * size + col];
            if (row == col || factor == 0) continue;
            for (size_t k = 0; k < size; ++k) {
                a[row * size + k] -= factor * a[col * size + k];
                inverse[row * size + k] -= factor * inverse[col * size + k];
            }
        }
    }
    return true;
}

// The observed information of the free ratings (minus the Hessian of the log-likelihood, in
// Elo), bordered by the sum-to-zero constraint: [I 1; 1' 0]. The top-left block of its
// inverse is the covariance under the constraint, and it turns the gradient into the
// constrained Newton step. `gradient` gets the gradient and a 0 for the border.
void bordered_information(const Problem& p, std::vector<double>& matrix,
                          std::vector<double>& gradient) {
    const size_t m = p.free.size();
    const size_t size = m + 1;
    matrix.assign(size * size, 0.0);
    gradient.assign(size, 0.0);
    auto add_games = [&](size_t i, int32_t b, size_t j, bool b_free) {
        const int32_t a = p.free[i];
        const double games = p.pool->games(a, b);
        if (games <= 0) return;
        const double win = sigmoid(elo_unit * (p.rating[a] - p.rating[b]));
        const double pull = elo_unit * (p.pool->score(a, b) - games * win);
        const double weight = elo_unit * elo_unit * games * win * (1.0 - win);
        gradient[i] += pull;
        matrix[i * size + i] += weight;
        if (b_free) {
            gradient[j] -= pull;
            matrix[j * size + j] += weight;
            matrix[i * size + j] -= weight;
            matrix[j * size + i] -= weight;
        }
    };
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = i + 1; j < m; ++j) add_games(i, p.free[j], j, true);
        for (const int32_t b : p.pinned) add_games(i, b, 0, false);
        matrix[i * size + m] = 1.0;
        matrix[m * size + i] = 1.0;
    }
}

// Newton-Raphson on the free ratings, halving a step that lowers the likelihood beyond
// rounding. Starts from where `rating` has them, which must have mean 0.
bool maximise(Problem& p, RatingProblem& problem) {
    const size_t m = p.free.size();
    std::vector<double> matrix;
    std::vector<double> gradient;
    std::vector<double> inverse;
    std::vector<double> step(m);
    std::vector<double> start(m);
    double current = log_likelihood(p);
    for (int iteration = 0; iteration < rating_newton_cap; ++iteration) {
        bordered_information(p, matrix, gradient);
        if (!invert(matrix, m + 1, inverse)) {
            problem.failure = RatingFailure::singular;
            return false;
        }
        double largest = 0;
        for (size_t i = 0; i < m; ++i) {
            step[i] = 0;
            for (size_t j = 0; j < m; ++j) step[i] += inverse[i * (m + 1) + j] * gradient[j];
            largest = std::max(largest, std::fabs(step[i]));
            start[i] = p.rating[p.free[i]];
        }
        if (!std::isfinite(largest)) break;
        const double slack = 1e-10 * (1.0 + std::fabs(current));
        double fraction = 1.0;
        double next = current;
        for (int halving = 0; halving < 60; ++halving) {
            for (size_t i = 0; i < m; ++i) p.rating[p.free[i]] = start[i] + fraction * step[i];
            next = log_likelihood(p);
            if (next >= current - slack) break;
            fraction *= 0.5;
        }
        current = next;
        if (fraction == 1.0 && largest <= settled_elo) return true;
    }
    problem.failure = RatingFailure::unsettled;
    return false;
}

bool check_scores(int32_t agents, std::span<const PairingScore> scores, RatingProblem& problem) {
    for (size_t i = 0; i < scores.size(); ++i) {
        const PairingScore& s = scores[i];
        problem.pairing = static_cast<int32_t>(i);
        if (s.a < 0 || s.a >= agents || s.b < 0 || s.b >= agents) {
            problem.failure = RatingFailure::agent_outside_pool;
            return false;
        }
        if (s.a == s.b) {
            problem.failure = RatingFailure::agent_plays_itself;
            return false;
        }
        if (s.wins < 0 || s.draws < 0 || s.losses < 0) {
            problem.failure = RatingFailure::negative_count;
            return false;
        }
    }
    problem.pairing = -1;
    return true;
}

Pool make_pool(int32_t agents, std::span<const PairingScore> scores) {
    Pool pool{agents, std::vector<double>(static_cast<size_t>(agents) * agents, 0.0)};
    for (const PairingScore& s : scores) {
        const double half_draws = 0.5 * static_cast<double>(s.draws);
        pool.scored[static_cast<size_t>(s.a) * agents + s.b] +=
            static_cast<double>(s.wins) + half_draws;
        pool.scored[static_cast<size_t>(s.b) * agents + s.a] +=
            static_cast<double>(s.losses) + half_draws;
    }
    return pool;
}

// The agents that games join, each list in agent order, the lists in order of first agent.
std::vector<std::vector<int32_t>> joined_agents(const Pool& pool) {
    std::vector<std::vector<int32_t>> components;
    std::vector<bool> seen(pool.size, false);
    for (int32_t first = 0; first < pool.size; ++first) {
        if (seen[first]) continue;
        std::vector<int32_t> members{first};
        seen[first] = true;
        for (size_t k = 0; k < members.size(); ++k) {
            for (int32_t b = 0; b < pool.size; ++b) {
                if (!seen[b] && pool.games(members[k], b) > 0) {
                    seen[b] = true;
                    members.push_back(b);
                }
            }
        }
        std::sort(members.begin(), members.end());
        components.push_back(std::move(members));
    }
    return components;
}

// reach[a * size + b]: a scored against b, or against someone who reaches b.
std::vector<bool> reaches(const Pool& pool) {
    const size_t n = static_cast<size_t>(pool.size);
    std::vector<bool> reach(n * n, false);
    for (int32_t a = 0; a < pool.size; ++a) {
        for (int32_t b = 0; b < pool.size; ++b) reach[a * n + b] = a == b || pool.score(a, b) > 0;
    }
    for (size_t via = 0; via < n; ++via) {
        for (size_t a = 0; a < n; ++a) {
            if (!reach[a * n + via]) continue;
            for (size_t b = 0; b < n; ++b) {
                if (reach[via * n + b]) reach[a * n + b] = true;
            }
        }
    }
    return reach;
}

// Fits each group on its own games, into `within` and the covariance block.
bool fit_group(const Pool& pool, std::span<const int32_t> members, Ratings& out,
               double& log_likelihood_at_best, RatingProblem& problem) {
    Problem p{&pool, {members.begin(), members.end()}, {}, std::vector<double>(pool.size, 0.0)};
    if (!maximise(p, problem)) return false;
    log_likelihood_at_best = log_likelihood(p);
    std::vector<double> matrix;
    std::vector<double> gradient;
    std::vector<double> inverse;
    bordered_information(p, matrix, gradient);
    if (!invert(matrix, members.size() + 1, inverse)) {
        problem.failure = RatingFailure::singular;
        return false;
    }
    const size_t stride = members.size() + 1;
    for (size_t i = 0; i < members.size(); ++i) {
        out.agents[members[i]].within = p.rating[members[i]];
        for (size_t j = 0; j < members.size(); ++j) {
            out.covariance[static_cast<size_t>(members[i]) * pool.size + members[j]] =
                inverse[i * stride + j];
        }
    }
    return true;
}

// How far beyond the rated pool an open group can come back before the likelihood drops by
// the 95 % margin: the group's mean rating at the bound, on the side it lies (+1 above the
// pool, -1 below). Infinite when its games do not bound it.
bool profile_bound(const Pool& pool, std::span<const int32_t> group, std::span<const int32_t> rated,
                   const Ratings& fitted, double best, int side, double& bound,
                   RatingProblem& problem) {
    double games_with_rated = 0;
    for (const int32_t a : group) {
        for (const int32_t b : rated) games_with_rated += pool.games(a, b);
    }
    if (games_with_rated <= 0) {
        bound = -side * infinity;
        return true;
    }
    Problem p{&pool,
              {rated.begin(), rated.end()},
              {group.begin(), group.end()},
              std::vector<double>(pool.size, 0.0)};
    for (const int32_t b : rated) p.rating[b] = fitted.agents[b].within;
    // Twice the log-likelihood ratio to the supremum with the group's mean `distance` from the
    // pool's mean on its side; it falls as the distance grows.
    auto drop = [&](double distance, double& value) {
        for (const int32_t a : group) p.rating[a] = fitted.agents[a].within + side * distance;
        if (!maximise(p, problem)) return false;
        value = 2.0 * (best - log_likelihood(p));
        return true;
    };
    double near = 0;
    double far = 0;
    double value = 0;
    double reach = 400;
    if (!drop(far, value)) return false;
    while (value >= bound_drop) {
        near = far;
        far += reach;
        reach *= 2;
        if (!std::isfinite(far)) break;
        if (!drop(far, value)) return false;
    }
    if (near == far) {
        reach = 400;
        do {
            far = near;
            near -= reach;
            reach *= 2;
            if (!std::isfinite(near)) break;
            if (!drop(near, value)) return false;
        } while (value < bound_drop);
    }
    if (!std::isfinite(near) || !std::isfinite(far)) {
        problem.failure = RatingFailure::no_bound;
        return false;
    }
    for (int i = 0; i < bisection_cap && far - near > bound_resolution; ++i) {
        const double middle = 0.5 * (near + far);
        if (!drop(middle, value)) return false;
        (value >= bound_drop ? near : far) = middle;
    }
    bound = side * 0.5 * (near + far);
    return true;
}

}  // namespace

bool fit_ratings(int32_t agents, std::span<const PairingScore> scores, Ratings& out,
                 RatingProblem& problem) {
    problem = RatingProblem{};
    const int32_t n = agents;
    if (n < 2) {
        problem.failure = RatingFailure::too_few_agents;
        return false;
    }
    if (!check_scores(n, scores, problem)) return false;
    const Pool pool = make_pool(n, scores);

    const std::vector<std::vector<int32_t>> components = joined_agents(pool);
    if (components.size() > 1) {
        problem.failure = RatingFailure::not_joined;
        problem.parts = components;
        return false;
    }

    // Groups, numbered by their first agent.
    const std::vector<bool> reach = reaches(pool);
    out = Ratings{};
    out.agents.assign(n, AgentRating{});
    out.covariance.assign(static_cast<size_t>(n) * n, 0.0);
    std::vector<std::vector<int32_t>> members;
    std::vector<int32_t> group(n, -1);
    for (int32_t a = 0; a < n; ++a) {
        if (group[a] >= 0) continue;
        members.emplace_back();
        for (int32_t b = a; b < n; ++b) {
            if (reach[static_cast<size_t>(a) * n + b] && reach[static_cast<size_t>(b) * n + a]) {
                group[b] = static_cast<int32_t>(members.size()) - 1;
                members.back().push_back(b);
            }
        }
    }
    const int32_t groups = static_cast<int32_t>(members.size());
    out.groups = groups;
    out.group_order.assign(static_cast<size_t>(groups) * groups, 0);
    for (int32_t g = 0; g < groups; ++g) {
        for (int32_t h = 0; h < groups; ++h) {
            const size_t a = static_cast<size_t>(members[g][0]);
            const size_t b = static_cast<size_t>(members[h][0]);
            if (g != h) {
                out.group_order[static_cast<size_t>(g) * groups + h] = reach[a * n + b]   ? 1
                                                                       : reach[b * n + a] ? -1
                                                                                          : 0;
            }
        }
    }

    // The rated pool: the most agents, then the most games, then the first.
    std::vector<double> games_of(groups, 0.0);
    for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) games_of[group[a]] += pool.games(a, b);
    }
    int32_t rated = 0;
    for (int32_t g = 1; g < groups; ++g) {
        const size_t size = members[g].size();
        const size_t best = members[rated].size();
        if (size > best || (size == best && games_of[g] > games_of[rated])) rated = g;
    }
    out.rated_group = rated;

    std::vector<double> best(groups, 0.0);
    for (int32_t g = 0; g < groups; ++g) {
        for (const int32_t a : members[g]) out.agents[a].group = g;
        if (!fit_group(pool, members[g], out, best[g], problem)) return false;
    }
    for (const int32_t a : members[rated]) {
        AgentRating& r = out.agents[a];
        const double spread =
            normal_quantile_975 * std::sqrt(std::max(0.0, rating_covariance(out, a, a)));
        r.elo = r.within;
        r.low = r.within - spread;
        r.high = r.within + spread;
    }
    for (int32_t g = 0; g < groups; ++g) {
        if (g == rated) continue;
        const int8_t order = out.group_order[static_cast<size_t>(g) * groups + rated];
        double bound = order > 0 ? -infinity : infinity;  // until the profile closes it
        if (order != 0 && !profile_bound(pool, members[g], members[rated], out, best[rated], order,
                                         bound, problem)) {
            return false;
        }
        for (const int32_t a : members[g]) {
            AgentRating& r = out.agents[a];
            r.elo = order > 0 ? infinity : order < 0 ? -infinity : std::nan("");
            r.low = order > 0 ? r.within + bound : -infinity;
            r.high = order < 0 ? r.within + bound : infinity;
        }
        out.open_groups.push_back(OpenGroup{g, order, std::isinf(bound)});
    }
    for (AgentRating& r : out.agents) {
        r.low_open = std::isinf(r.low);
        r.high_open = std::isinf(r.high);
    }
    return true;
}

double rating_covariance(const Ratings& ratings, int32_t a, int32_t b) {
    const size_t n = ratings.agents.size();
    return ratings.covariance[static_cast<size_t>(a) * n + static_cast<size_t>(b)];
}

double superiority(const Ratings& ratings, int32_t a, int32_t b) {
    if (a == b) return 0.5;
    const AgentRating& ra = ratings.agents[a];
    const AgentRating& rb = ratings.agents[b];
    if (ra.group != rb.group) {
        const int8_t order =
            ratings.group_order[static_cast<size_t>(ra.group) * ratings.groups + rb.group];
        return order > 0 ? 1.0 : order < 0 ? 0.0 : 0.5;
    }
    const double difference = ra.within - rb.within;
    const double variance = rating_covariance(ratings, a, a) + rating_covariance(ratings, b, b) -
                            2.0 * rating_covariance(ratings, a, b);
    if (!(variance > 0)) return difference > 0 ? 1.0 : difference < 0 ? 0.0 : 0.5;
    return normal_below(difference, std::sqrt(variance));
}
