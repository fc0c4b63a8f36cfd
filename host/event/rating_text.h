// A pool's ratings in words: why it could not be rated, and which agents' ratings are open
// and why, naming the agents by their labels.
#pragma once

#include <span>
#include <string>

#include "host/stats/ratings.h"

// "no games join {A, B} and {C}", "pairing 2 has an agent play itself", ...
std::string rating_problem_text(const RatingProblem& problem, std::span<const std::string> names);

// "{b} ranks above the rated pool: no upper bound; ..."; empty when every rating is closed.
std::string open_ratings_note(const Ratings& ratings, std::span<const std::string> names);
