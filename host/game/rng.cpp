/*
 * Expands a seed into four state words using successive splitmix64 outputs, then steps that state
 * once per draw. next_below and next_in_range build bounded integers on next_u64, so each draw
 * advances the one Rng passed in, and the order of calls fixes every later value.
 */
#include "host/game/rng.h"

namespace {

uint64_t splitmix64(uint64_t& x) {
    x += 0x9E3779B97F4A7C15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Rng make_rng(uint64_t seed) {
    Rng rng{};
    for (uint64_t& word : rng.state) word = splitmix64(seed);
    return rng;
}

uint64_t next_u64(Rng& rng) {
    uint64_t* s = rng.state;
    const uint64_t result = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

uint32_t next_below(Rng& rng, uint32_t bound) {
    // Lemire's multiply-and-reject: the rejected low range makes every value equally likely.
    const uint32_t threshold = static_cast<uint32_t>(-bound) % bound;
    for (;;) {
        // The high 32 bits are scaled by bound, so the product's upper half lies in [0, bound).
        // With bound 3, threshold is 2^32 mod 3 = 1, so only a low half of 0 is redrawn.
        const uint64_t product = (next_u64(rng) >> 32) * bound;
        if (static_cast<uint32_t>(product) >= threshold)
            return static_cast<uint32_t>(product >> 32);
    }
}

int32_t next_in_range(Rng& rng, int32_t low, int32_t high) {
    // The span is computed in 64 bits: low -80 and high 80 give 161, so the result is -80 plus a
    // value in 0..160.
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(high) - low + 1);
    return static_cast<int32_t>(low + static_cast<int64_t>(next_below(rng, span)));
}
