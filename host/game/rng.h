// The game's own random numbers: a fixed algorithm and integer sampling, so that one seed
// gives the same world with every compiler and C library (the standard distributions do not).
#pragma once

#include <cstdint>

struct Rng {
    uint64_t state[4];
};

// xoshiro256** seeded through splitmix64, so any seed (0 included) gives a usable state.
Rng make_rng(uint64_t seed);
uint64_t next_u64(Rng& rng);
// Uniform integer in [0, bound), bound > 0, without modulo bias.
uint32_t next_below(Rng& rng, uint32_t bound);
// Uniform integer in [low, high], low <= high.
int32_t next_in_range(Rng& rng, int32_t low, int32_t high);
