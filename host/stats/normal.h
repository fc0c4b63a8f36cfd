// The standard normal distribution, as the statistics use it: the 95 % two-sided quantile and
// the probability below a point.
#pragma once

// The quantile of 0.975: a 95 % interval is this many standard deviations either side.
constexpr double normal_quantile_975 = 1.959963984540054;

// P(X < x) for X normal with mean 0 and the given standard deviation (above 0).
double normal_below(double x, double standard_deviation);
