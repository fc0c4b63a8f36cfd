// Shared blocks: every open of one name sees the same bytes; an empty name gives a private,
// zero-filled block.
#include "platform/shared_block.h"

#include <gtest/gtest.h>

#include "tests/platform/test_names.h"

namespace {

constexpr int block_size = 4096;

TEST(SharedBlock, OpensOfOneNameShareTheirBytes) {
    const std::string name = unique_test_id();
    platform::SharedBlock* creator = nullptr;
    platform::SharedBlock* opener = nullptr;
    ASSERT_EQ(platform::open_shared_block(name.c_str(), block_size, creator), platform::Result::ok);
    ASSERT_EQ(platform::open_shared_block(name.c_str(), block_size, opener), platform::Result::ok);
    EXPECT_EQ(platform::block_bytes(creator)[0], 0) << "a new block is zero-filled";
    platform::block_bytes(creator)[0] = 'S';
    platform::block_bytes(opener)[block_size - 1] = 'R';
    EXPECT_EQ(platform::block_bytes(opener)[0], 'S');
    EXPECT_EQ(platform::block_bytes(creator)[block_size - 1], 'R');
    platform::close_shared_block(opener, false);
    platform::close_shared_block(creator, true);
    EXPECT_EQ(creator, nullptr);

    // Removed with its last user: a fresh open starts from zeros again.
    ASSERT_EQ(platform::open_shared_block(name.c_str(), block_size, creator), platform::Result::ok);
    EXPECT_EQ(platform::block_bytes(creator)[0], 0);
    platform::close_shared_block(creator, true);
}

// The opener that made a block knows it; once the name is removed, the block stays shared by
// those who have it and the next open of the name makes a new one.
TEST(SharedBlock, TellsWhoMadeItAndLetsTheNameGoEarly) {
    const std::string name = unique_test_id();
    platform::SharedBlock* creator = nullptr;
    platform::SharedBlock* opener = nullptr;
    ASSERT_EQ(platform::open_shared_block(name.c_str(), block_size, creator), platform::Result::ok);
    ASSERT_EQ(platform::open_shared_block(name.c_str(), block_size, opener), platform::Result::ok);
    EXPECT_TRUE(platform::created_block(creator));
    EXPECT_FALSE(platform::created_block(opener));
    platform::remove_block_name(creator);
    platform::block_bytes(creator)[0] = 'E';
    EXPECT_EQ(platform::block_bytes(opener)[0], 'E');
#ifndef _WIN32  // on Windows the name lives while any handle is open
    platform::SharedBlock* later = nullptr;
    ASSERT_EQ(platform::open_shared_block(name.c_str(), block_size, later), platform::Result::ok);
    EXPECT_TRUE(platform::created_block(later));
    EXPECT_EQ(platform::block_bytes(later)[0], 0);
    platform::close_shared_block(later, true);
#endif
    platform::close_shared_block(opener, false);
    platform::close_shared_block(creator, true);
}

TEST(SharedBlock, AnEmptyNameGivesAPrivateBlock) {
    platform::SharedBlock* first = nullptr;
    platform::SharedBlock* second = nullptr;
    ASSERT_EQ(platform::open_shared_block("", block_size, first), platform::Result::ok);
    ASSERT_EQ(platform::open_shared_block("", block_size, second), platform::Result::ok);
    for (int i = 0; i < block_size; ++i) ASSERT_EQ(platform::block_bytes(first)[i], 0) << i;
    platform::block_bytes(first)[0] = 'E';
    EXPECT_EQ(platform::block_bytes(second)[0], 0);
    platform::close_shared_block(first, true);
    platform::close_shared_block(second, true);
}

}  // namespace
