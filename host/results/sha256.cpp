/*
 * Computes SHA-256 as a stream: start_sha256 sets the initial state, add_sha256 collects bytes
 * into a 64-byte block and compresses each block as it fills, and finish_sha256 pads the last
 * block, adds the bit length and returns the digest as hex. The calls must come in that order, and
 * because finish_sha256 changes the value, one Sha256 yields a single digest. file_sha256 runs a
 * whole file through these steps in 64 KiB chunks.
 */
#include "host/results/sha256.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/file.h"
#include "platform/path.h"
#include "text/hex.h"

namespace {

constexpr uint32_t round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Every call here passes n between 2 and 25, so the left shift by 32 - n is never by 32, which
// would be undefined for a 32-bit value.
uint32_t rotate_right(uint32_t x, int n) {
    return x >> n | x << (32 - n);
}

void compress(uint32_t (&state)[8], const unsigned char* block) {
    uint32_t w[64];
    // The block's 64 bytes become 16 words read big-endian, and the loop below extends them to 64
    // words, one for each round.
    for (int t = 0; t < 16; ++t) {
        w[t] = static_cast<uint32_t>(block[4 * t]) << 24 |
               static_cast<uint32_t>(block[4 * t + 1]) << 16 |
               static_cast<uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
    }
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 =
            rotate_right(w[t - 15], 7) ^ rotate_right(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 =
            rotate_right(w[t - 2], 17) ^ rotate_right(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Each round mixes one schedule word and one entry of round_constants into the eight working
    // values.
    for (int t = 0; t < 64; ++t) {
        const uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + choice + round_constants[t] + w[t];
        const uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        h = g, g = f, f = e, e = d + t1;
        d = c, c = b, b = a, a = t1 + s0 + majority;
    }
    // The sums wrap modulo 2^32, as unsigned 32-bit arithmetic does.
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

}  // namespace

Sha256 start_sha256() {
    return Sha256{{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c,
                   0x1f83d9ab, 0x5be0cd19},
                  0,
                  {},
                  0};
}

void add_sha256(Sha256& hash, std::string_view bytes) {
    // `length` counts every byte ever added, and `filled` returns to 0 after each compressed
    // block.
    hash.length += bytes.size();
    for (const char c : bytes) {
        hash.block[hash.filled++] = static_cast<unsigned char>(c);
        if (hash.filled == sizeof hash.block) {
            compress(hash.state, hash.block);
            hash.filled = 0;
        }
    }
}

std::string finish_sha256(Sha256& hash) {
    // The bit count is taken before the padding, since the padding goes through add_sha256 and
    // would raise `length`.
    const uint64_t bits = hash.length * 8;
    const char one = static_cast<char>(0x80);
    add_sha256(hash, std::string_view(&one, 1));
    const char zero = 0;
    while (hash.filled != 56) add_sha256(hash, std::string_view(&zero, 1));
    // The length is written big-endian straight into the block, not through add_sha256, so it is
    // not itself counted.
    for (int k = 7; k >= 0; --k)
        hash.block[hash.filled++] = static_cast<unsigned char>(bits >> (8 * k));
    compress(hash.state, hash.block);
    std::string digest;
    for (const uint32_t word : hash.state) {
        // Each of the 8 state words gives 4 bytes, high byte first, for 32 bytes or 64 hex digits.
        for (int k = 3; k >= 0; --k) append_hex_byte(digest, static_cast<uint8_t>(word >> (8 * k)));
    }
    return digest;
}

std::string file_sha256(const std::string& path) {
    // The program that runs: a link given for it is followed here, and the file it leads to
    // is opened as what it is, never blocked on.
    std::error_code unresolved;
    const std::filesystem::path program =
        std::filesystem::canonical(platform::path_from_utf8(path), unresolved);
    // A path that cannot be resolved, for instance one that does not exist, gives the empty
    // digest.
    if (unresolved) return {};
    std::string error;
    std::FILE* file = platform::open_regular_file(platform::path_to_utf8(program), error);
    if (file == nullptr) return {};
    Sha256 hash = start_sha256();
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) add_sha256(hash, {chunk, got});
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // A read error gives the empty string rather than a digest of part of the file.
    return failed ? std::string() : finish_sha256(hash);
}
