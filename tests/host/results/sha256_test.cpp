/*
 * Checks SHA-256 against known digests: each message is hashed once whole and once in small pieces
 * through start_sha256, add_sha256 and finish_sha256, and both runs must give the same hex text.
 */
#include "host/results/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The standard's own examples, fed whole and in uneven pieces (which cross the 64-byte
// blocks at every offset).
TEST(Sha256, KnownDigestsWholeAndInPieces) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        Sha256 whole = start_sha256();
        add_sha256(whole, c.message);
        EXPECT_EQ(finish_sha256(whole), c.digest) << c.message.size() << " bytes";
        Sha256 pieces = start_sha256();
        // Piece sizes run 1, 2, …, 97, then wrap to 1 (97 % 97 + 1 = 1), so the cuts land at
        // shifting offsets. The last piece may be shorter, because substr clips at the message's
        // end.
        for (size_t at = 0, step = 1; at < c.message.size(); at += step, step = step % 97 + 1)
            add_sha256(pieces, std::string_view(c.message).substr(at, step));
        EXPECT_EQ(finish_sha256(pieces), c.digest) << c.message.size() << " bytes in pieces";
    }
}

}  // namespace
