// The chi-square distribution, as the tests of shards use it: the probability of a value at
// least as large.
#pragma once

#include <cstdint>

// P(X >= x) for X chi-square with `degrees` degrees of freedom (1 or more), from the closed
// forms that integer degrees have.
double chi_square_above(double x, int32_t degrees);
