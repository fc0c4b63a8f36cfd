#include "host/stats/chi_square.h"

#include <cmath>
#include <numbers>

double chi_square_above(double x, int32_t degrees) {
    if (!(x > 0)) return 1.0;
    const double half = x / 2.0;
    // Even degrees: a Poisson tail; odd degrees: the normal tail and terms in half-integer powers.
    double sum = 0;
    double term = 0;
    int32_t terms = 0;
    double p = 0;
    if (degrees % 2 == 0) {
        term = 1.0;  // (x/2)^i / i!
        terms = degrees / 2;
        for (int32_t i = 0; i < terms; ++i) {
            sum += term;
            term *= half / (i + 1);
        }
        p = std::exp(-half) * sum;
    } else {
        term = std::sqrt(half) * 2.0 / std::sqrt(std::numbers::pi);  // (x/2)^(1/2) / G(3/2)
        terms = (degrees - 1) / 2;
        for (int32_t i = 0; i < terms; ++i) {
            sum += term;
            term *= half / (i + 1.5);
        }
        p = std::erfc(std::sqrt(half)) + std::exp(-half) * sum;
    }
    return p < 1.0 ? p : 1.0;
}
