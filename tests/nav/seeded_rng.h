// A seeded random source for the search tests, the same on every platform.
#pragma once

#include <cmath>
#include <cstdint>

// Deterministic on every platform (the standard distributions are not).
struct Rng {
    uint64_t s;
    uint64_t next() {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double in(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    // Multiples of `step`: exact ties on the 10, 100, 150 and 1200 thresholds come up often.
    double snapped(double lo, double hi, double step) {
        return std::round(in(lo, hi) / step) * step;
    }
};
