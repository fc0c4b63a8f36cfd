/*
 * The normal lower tail, from erfc of the point scaled by σ√2.
 */
#include "host/stats/normal.h"

#include <cmath>

double normal_below(double x, double standard_deviation) {
    return 0.5 * std::erfc(-x / (standard_deviation * std::sqrt(2.0)));
}
