// The ray casts on each vector path: bit for bit the same free distances, whether a node's
// blockers come from its cell's list or from the scan of every blocker.
#include "nav/ray_blockers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "far_state.h"
#include "seeded_rng.h"
#include "vector_paths.h"

namespace {

WorldState random_blockers(Rng& rng, int count) {
    WorldState state = far_state();
    state.obstacle_count = count;
    for (int j = 0; j < count; ++j) {
        // Some on a coarse lattice, so that nodes sit exactly on lines through them.
        state.obstacles[j] = rng.chance(30)
                                 ? Vec2{rng.snapped(-1300, 1300, 50), rng.snapped(-1300, 1300, 50)}
                                 : Vec2{rng.in(-1300, 1300), rng.in(-1300, 1300)};
    }
    for (int j = 0; j < hero_count; ++j) {
        state.heroes[j].pos = {rng.in(-1300, 1300), rng.in(-1300, 1300)};
        state.linked_points[j] = {rng.in(-1300, 1300), rng.in(-1300, 1300)};
        state.extra_points[j] = {rng.in(-1300, 1300), rng.in(-1300, 1300)};
    }
    return state;
}

// A node near a blocker (on its axis lines now and then), anywhere, outside the fine grid or
// broken.
Vec2 random_node(Rng& rng, const WorldState& state) {
    const Vec2 q = state.obstacles[rng.below(state.obstacle_count)];
    switch (rng.below(5)) {
        case 0:
            return {q.x + rng.in(-300, 300), q.y + rng.in(-300, 300)};
        case 1:
            return {q.x + rng.snapped(-300, 300, 100), q.y};
        case 2:
            return {rng.in(-1250, 1250), rng.in(-1250, 1250)};
        case 3:
            return {rng.in(1216, 2000), rng.in(-2000, 2000)};
        default: {
            const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -0.0};
            return {odd[rng.below(3)], q.y};
        }
    }
}

void expect_same(const FreeDistances (&a)[4], const FreeDistances (&b)[4], const char* what) {
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0)
        << what << ": " << a[0].forward << " " << a[0].backward << " " << a[1].forward << " ... vs "
        << b[0].forward << " " << b[0].backward << " " << b[1].forward;
}

TEST(RayCast, PathsAndListsAgree) {
    auto blockers = std::make_unique<RayBlockers>();
    auto full = std::make_unique<RayBlockers>();
    Rng rng{0xca570000u};
    for (int round = 0; round < 200; ++round) {
        const WorldState state = random_blockers(rng, 1 + rng.below(obstacle_capacity));
        const int32_t hero = rng.below(hero_count);
        bucket_ray_blockers(state, hero, *blockers);
        bucket_ray_blockers(state, hero, *full);
        // No room for lists: every node is cast against every blocker.
        full->fine_used = fine_list_capacity;
        for (int n = 0; n < 100; ++n) {
            const Vec2 p = random_node(rng, state);
            FreeDistances listed[4], scanned[4];
            cast_rays(*blockers, p, listed, VectorPath::sse2);
            cast_rays(*full, p, scanned, VectorPath::sse2);
            expect_same(listed, scanned, "listed and scanned");
            for (VectorPath path : available_vector_paths()) {
                FreeDistances on_path[4];
                cast_rays(*blockers, p, on_path, path);
                expect_same(on_path, listed, vector_path_name(path));
            }
            if (HasFailure()) return;
        }
    }
}

// Forcing AVX2 where the processor lacks it leaves SSE2 in force; the detected path comes back.
TEST(VectorPath, ForcingKeepsToWhatTheProcessorHas) {
    const VectorPath before = vector_path();
    EXPECT_EQ(force_vector_path(VectorPath::sse2), VectorPath::sse2);
    EXPECT_EQ(vector_path(), VectorPath::sse2);
    EXPECT_EQ(force_vector_path(VectorPath::avx2), detected_vector_path());
    EXPECT_EQ(vector_path(), detected_vector_path());
    force_vector_path(before);
}

}  // namespace
