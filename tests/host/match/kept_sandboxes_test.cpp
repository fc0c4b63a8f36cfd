// Which kept sandbox each seat of a worker's next game gets: the one of its program when
// there is one, never the other seat's, and a new one (or the longest unused) otherwise.
#include "host/match/kept_sandboxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sandboxes a worker hands out over a run of games, each named by its place.
struct Worker {
    KeptSandboxes sandboxes;
    std::vector<platform::AgentCell**> places;  // in the order first handed out

    // The places of the next game's seats, as numbers in order of first use.
    std::vector<size_t> pick(const std::string& seat0, const std::string& seat1) {
        const std::string programs[seat_count] = {seat0, seat1};
        platform::AgentCell** picked[seat_count] = {nullptr, nullptr};
        pick_kept_sandboxes(sandboxes, programs, picked);
        std::vector<size_t> numbers;
        for (platform::AgentCell** place : picked) {
            size_t number = 0;
            while (number < places.size() && places[number] != place) ++number;
            if (number == places.size()) places.push_back(place);
            numbers.push_back(number);
        }
        return numbers;
    }
};

using Seats = std::vector<size_t>;

TEST(KeptSandboxes, FollowTheirProgramFromSeatToSeat) {
    Worker worker;
    EXPECT_EQ(worker.pick("a", "b"), (Seats{0, 1}));
    EXPECT_EQ(worker.pick("b", "a"), (Seats{1, 0}));
    EXPECT_EQ(worker.pick("a", "b"), (Seats{0, 1}));
}

TEST(KeptSandboxes, GiveAProgramThatPlaysItselfTwo) {
    Worker worker;
    EXPECT_EQ(worker.pick("a", "a"), (Seats{0, 1}));
    EXPECT_EQ(worker.pick("a", "a"), (Seats{0, 1}));
    EXPECT_EQ(worker.pick("a", "b"), (Seats{0, 2}));
}

// A round robin of six programs: never more than the cap, never one place for both seats,
// and the longest unused goes first.
TEST(KeptSandboxes, KeepAtMostTheCapAndReplaceTheLongestUnused) {
    Worker worker;
    const char* programs[] = {"a", "b", "c", "d", "e", "f"};
    for (const char* first : programs) {
        for (const char* second : programs) {
            if (first == second) continue;
            const Seats seats = worker.pick(first, second);
            EXPECT_NE(seats[0], seats[1]) << first << " " << second;
        }
    }
    EXPECT_EQ(worker.sandboxes.kept.size(), kept_sandboxes_cap);
    Worker fresh;
    EXPECT_EQ(fresh.pick("a", "b"), (Seats{0, 1}));
    EXPECT_EQ(fresh.pick("c", "d"), (Seats{2, 3}));
    EXPECT_EQ(fresh.pick("e", "b"), (Seats{0, 1}));  // a went unused the longest; b is kept
    EXPECT_EQ(fresh.sandboxes.kept[0].program, "e");
}

}  // namespace
