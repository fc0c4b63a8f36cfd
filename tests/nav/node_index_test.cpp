// The grid's check of eight ray ends against the filed nodes, on each vector path, against the
// same check made node by node over every filed node.
#include "nav/node_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "nav/search.h"
#include "seeded_rng.h"
#include "vector_paths.h"

namespace {

// The rule itself: outside the disk (by the root, only where the square does not settle it),
// or not NaN and closer than 10 to one of nodes 0..count-1.
bool is_dropped_plainly(const Vec2* points, int32_t count, Vec2 p) {
    const double squared = p.x * p.x + p.y * p.y;
    if (squared > search_radius * search_radius && std::sqrt(squared) > search_radius) return true;
    if (std::isnan(p.x) || std::isnan(p.y)) return false;
    for (int32_t j = 0; j < count; ++j)
        if (is_closer_than_spacing(p, points[j])) return true;
    return false;
}

// Nodes filed as the search files them: the target anywhere (even outside the grid), then
// nodes at least 10 apart, packed tightly so that most windows hold several of them.
int32_t fill_store(Rng& rng, NodeStore& store, VectorPath path, int32_t wanted) {
    const double corners[] = {-1216.0, 1219.9, 1500.0};
    const Vec2 target = rng.chance(30) ? Vec2{corners[rng.below(3)], corners[rng.below(3)]}
                                       : Vec2{rng.in(-1200, 1200), rng.in(-1200, 1200)};
    start_node_store(store, target);
    int32_t newest = 0;
    const Vec2 centre{rng.in(-900, 900), rng.in(-900, 900)};
    for (int tries = 0; tries < 20 * wanted && newest < wanted; ++tries) {
        store.points[++newest] = {centre.x + rng.in(-150, 150), centre.y + rng.in(-150, 150)};
        accept_node(store, newest, path);
    }
    return newest;
}

// A ray end of the kinds the search meets: next to a node at about the spacing, on a node,
// anywhere near, near the disk's edge, or broken.
Vec2 random_end(Rng& rng, const NodeStore& store, int32_t newest) {
    const Vec2 node = store.points[rng.below(newest + 1)];
    const double angle = rng.in(0, 6.283185307179586);
    switch (rng.below(6)) {
        case 0: {
            const double r = rng.chance(50) ? 10.0 : rng.in(9.99, 10.01);
            return {node.x + r * std::cos(angle), node.y + r * std::sin(angle)};
        }
        case 1:
            return {node.x + rng.in(-3, 3), node.y + rng.in(-3, 3)};
        case 2:
            return {node.x + rng.in(-25, 25), node.y + rng.in(-25, 25)};
        case 3: {
            const double r = rng.in(1195, 1205);
            return {r * std::cos(angle), r * std::sin(angle)};
        }
        case 4: {
            const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -1e300, -0.0};
            return {odd[rng.below(4)], node.y};
        }
        default:
            return {rng.snapped(node.x - 20, node.x + 20, 10),
                    rng.snapped(node.y - 20, node.y + 20, 10)};
    }
}

TEST(NodeIndex, EightEndsDroppedAsNodeByNode) {
    auto store = std::make_unique<NodeStore>();
    for (VectorPath path : available_vector_paths()) {
        Rng rng{0x9d1d0000u};
        int checked = 0;
        int dropped = 0;
        for (int round = 0; round < 400; ++round) {
            const int32_t newest = fill_store(rng, *store, path, 60 + rng.below(400));
            ASSERT_TRUE(store->indexed);
            for (int batch = 0; batch < 20; ++batch) {
                EightEnds ends{};
                for (int slot = 0; slot < 8; ++slot) {
                    const Vec2 end = random_end(rng, *store, newest);
                    ends.x[slot] = end.x;
                    ends.y[slot] = end.y;
                }
                const uint32_t live = static_cast<uint32_t>(rng.below(256));
                const uint32_t got = dropped_in_grid(store->index, store->points, ends, live, path);
                for (int slot = 0; slot < 8; ++slot) {
                    const bool expected =
                        (live >> slot & 1) &&
                        is_dropped_plainly(store->points, newest + 1, {ends.x[slot], ends.y[slot]});
                    ASSERT_EQ((got >> slot & 1) != 0, expected)
                        << vector_path_name(path) << " round " << round << " slot " << slot
                        << " at (" << ends.x[slot] << ", " << ends.y[slot] << ")";
                    checked += (live >> slot) & 1;
                    dropped += expected;
                }
            }
        }
        // Both outcomes must come up often, or the comparison proves little.
        EXPECT_GT(dropped, checked / 5) << vector_path_name(path);
        EXPECT_LT(dropped, checked * 4 / 5) << vector_path_name(path);
    }
}

// A node filed anywhere the ends can reach, with the target filed in a corner of the grid: the
// eight ends around it are dropped exactly where the rule drops them.
TEST(NodeIndex, EndsAroundOneNode) {
    auto index = std::make_unique<NodeIndex>();
    const double grid_end = node_grid_origin + node_grid_side * node_cell_size - 0.1;
    const double places[] = {-1190.0, -840.0, -0.0, 3.5, 600.5, 839.875, 1190.0};
    struct End {
        double dx, dy;
        bool dropped;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const End around[8] = {
        {0, 0, true},         {9.9, 0, true},    {10, 0, false},  {0, -10, false},
        {-7.05, -7.05, true}, {7.1, 7.1, false}, {nan, 0, false}, {3000, 0, true},
    };
    for (VectorPath path : available_vector_paths()) {
        for (double x : places) {
            for (double y : places) {
                if (x * x + y * y > 1150.0 * 1150.0) continue;  // ends inside the disk only
                clear_node_index(*index);
                const Vec2 points[2] = {{x < 0 ? grid_end : node_grid_origin, grid_end}, {x, y}};
                file_node(*index, 0, points[0]);
                file_node(*index, 1, points[1]);
                EightEnds ends{};
                uint32_t expected = 0;
                for (int slot = 0; slot < 8; ++slot) {
                    ends.x[slot] = x + around[slot].dx;
                    ends.y[slot] = y + around[slot].dy;
                    expected |= static_cast<uint32_t>(around[slot].dropped) << slot;
                }
                EXPECT_EQ(dropped_in_grid(*index, points, ends, 0xFF, path), expected)
                    << x << ", " << y << " " << vector_path_name(path);
                EXPECT_EQ(dropped_in_grid(*index, points, ends, 0x0F, path), expected & 0x0F);
            }
        }
    }
}

}  // namespace
