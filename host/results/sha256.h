// SHA-256 of a program file: what names an agent build in the results, so that a label that
// stood for one program is never silently merged with another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Sha256 {
    uint32_t state[8];
    uint64_t length;  // bytes taken so far
    unsigned char block[64];
    size_t filled;
};

Sha256 start_sha256();
void add_sha256(Sha256& hash, std::string_view bytes);
// The digest as 64 lowercase hex digits.
std::string finish_sha256(Sha256& hash);

// The digest of a whole file, or empty when it cannot be read.
std::string file_sha256(const std::string& path);
