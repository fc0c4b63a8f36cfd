/*
 * Encodes bytes as padded base64 through a 16 KiB buffer that is written out whenever it fills.
 */
#include "viewer/base64.h"

namespace {

constexpr char base64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool write_base64(std::FILE* out, std::string_view bytes) {
    char encoded[4 * 4096];
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = 0;
        // Each pass adds four characters and 16384 is a multiple of four, so the loop stops
        // exactly when the buffer is full.
        for (; n < sizeof encoded && at < bytes.size(); at += 3) {
            const size_t rest = bytes.size() - at;
            unsigned v = static_cast<unsigned char>(bytes[at]) << 16;
            if (rest > 1) v |= static_cast<unsigned char>(bytes[at + 1]) << 8;
            if (rest > 2) v |= static_cast<unsigned char>(bytes[at + 2]);
            encoded[n++] = base64_alphabet[v >> 18 & 63];
            encoded[n++] = base64_alphabet[v >> 12 & 63];
            // A last group of one byte gives two characters and "=="; a last group of two bytes
            // gives three characters and "=".
            encoded[n++] = rest > 1 ? base64_alphabet[v >> 6 & 63] : '=';
            encoded[n++] = rest > 2 ? base64_alphabet[v & 63] : '=';
        }
        if (std::fwrite(encoded, 1, n, out) != n) return false;
    }
    return true;
}
