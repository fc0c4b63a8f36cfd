/*
 * Turns rating failures and open ratings into sentences that name agents by their labels. Each
 * failure gets a fixed wording, some with the pairing number or the groups of agents that no games
 * join. Open groups are gathered from the agents' group ids and joined with "; ".
 */
#include "host/event/rating_text.h"

#include <cstddef>
#include <vector>

namespace {

// names is indexed by agent number, so each entry of agents must be below names.size(). An empty
// agents list gives "{}".
std::string name_list(std::span<const std::string> names, std::span<const int32_t> agents) {
    std::string text = "{";
    for (size_t i = 0; i < agents.size(); ++i) {
        if (i > 0) text += ", ";
        text += names[agents[i]];
    }
    return text + "}";
}

std::string open_group_note(std::span<const std::string> names, std::span<const int32_t> group,
                            const OpenGroup& open) {
    std::string text = name_list(names, group);
    // An order of 0 means nothing places the group relative to the pool.
    if (open.order == 0) return text + " has no results that order it with the rated pool";
    // A positive order puts the group above the pool, leaving its rating without an upper bound; a
    // negative order is the reverse.
    text += open.order > 0 ? " ranks above the rated pool: no upper bound"
                           : " ranks below the rated pool: no lower bound";
    if (open.far_side_open) return text + ", and no games with the pool bound it on the other side";
    // With more than one member, the note says the one finite bound applies to the group as a
    // whole.
    if (group.size() > 1) text += " (its other bound moves the group as one)";
    return text;
}

}  // namespace

std::string rating_problem_text(const RatingProblem& problem, std::span<const std::string> names) {
    // Pairings are shown counted from 1.
    const std::string pairing = "pairing " + std::to_string(problem.pairing + 1);
    switch (problem.failure) {
        case RatingFailure::none:
            return "";
        case RatingFailure::too_few_agents:
            return "a pool needs at least two agents";
        case RatingFailure::agent_outside_pool:
            return pairing + " names an agent outside the pool of " + std::to_string(names.size());
        case RatingFailure::agent_plays_itself:
            return pairing + " has an agent play itself";
        case RatingFailure::negative_count:
            return pairing + " has a negative count";
        case RatingFailure::not_joined: {
            std::string text = "no games join ";
            for (size_t i = 0; i < problem.parts.size(); ++i) {
                // Parts are joined as a list, "{A}, {B} and {C}"; two parts take just " and ".
                if (i > 0) text += i + 1 == problem.parts.size() ? " and " : ", ";
                text += name_list(names, problem.parts[i]);
            }
            return text;
        }
        case RatingFailure::singular:
            return "the ratings' information matrix is singular";
        case RatingFailure::unsettled:
            return "the ratings did not settle within " + std::to_string(rating_newton_cap) +
                   " Newton steps";
        case RatingFailure::no_bound:
            return "no bound found for an open rating";
    }
    // Reached only for a value outside the listed failures.
    return "";
}

std::string open_ratings_note(const Ratings& ratings, std::span<const std::string> names) {
    std::string note;
    for (const OpenGroup& open : ratings.open_groups) {
        std::vector<int32_t> members;
        // The members of each open group, in agent order, found by matching the group id.
        for (int32_t a = 0; a < static_cast<int32_t>(ratings.agents.size()); ++a) {
            if (ratings.agents[a].group == open.group) members.push_back(a);
        }
        if (!note.empty()) note += "; ";
        note += open_group_note(names, members, open);
    }
    return note;
}
