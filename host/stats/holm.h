// Many tests read at once: Holm's step-down correction holds the chance of any false flag
// among them to the significance each adjusted p-value is compared with.
#pragma once

#include <span>
#include <vector>

// Each p-value adjusted: the k-th smallest of m is multiplied by m - k + 1, made no smaller
// than the one before it and no larger than 1; in the order given.
std::vector<double> holm_adjusted(std::span<const double> p);
