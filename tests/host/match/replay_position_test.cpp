// The world at a tick rebuilt from a replay: both editions play in-process and the writer
// records them, with the host's own findings (a missed deadline, a refused connection, a
// command that differs, a fault) on the way; the rebuild must give back the very world the
// match had at each tick, and refuse a replay that anything was changed in, naming the tick.
#include "host/match/replay_position.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/match/replay_writer.h"
#include "link/turn.h"
#include "tactics/chase.h"
#include "tactics/homing.h"

namespace fs = std::filesystem;

namespace {

// A recorded match and the world it had when the state of each tick was sent.
struct Recorded {
    // The temporary file the writer fills; each test removes it when done.
    std::string path;
    // The whole file as written, read after the replay is closed, so tests can cut it into lines
    // and change them.
    std::string text;
    // The hash the writer held once close_replay returned; every position rebuilt from this file
    // must carry it.
    uint64_t hash;
    // The tick the recording started at: 0 for a match from a seed, the position's tick for a
    // match from a position.
    int32_t first_tick;
    std::vector<World> worlds;  // worlds[k]: at tick first_tick + k, and the end
    // The counts of both seats alongside worlds, one pair per entry, so index k in both means the
    // same tick.
    std::vector<std::vector<BehaviourCounts>> behaviour;
};

// Reads the file in binary, so the text holds exactly the bytes the writer put there.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes in binary, so each "\n" stays one byte and the file's lines are the ones the test built.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One name always gives the same path, e.g. "whole" gives tamo_position_whole.jsonl in the temp
// folder, so reusing a name overwrites the earlier file.
std::string temp_path(const std::string& name) {
    return (fs::temp_directory_path() / ("tamo_position_" + name + ".jsonl")).string();
}

// Homing in seat 0 against chase in seat 1 from `world` to `end`, recorded as the runner
// records a match. Seat 1 misses the deadline of the 4th tick, a stranger is refused at its
// pipe at the 9th, seat 0's 6th command differs from its edition, and seat 1's agent stops
// answering at the 12th: its heroes stand still from there.
Recorded record(const std::string& name, World world, const BehaviourCounts (&counts)[seat_count],
                const ReplayPosition* from, int32_t end) {
    // The hash stays 0 until the replay is closed.
    Recorded recorded{temp_path(name), {}, 0, world.tick, {}, {}};
    // The counts start from those handed in, so a match from a position carries on the counts it
    // had at that tick.
    BehaviourCounts behaviour[seat_count] = {counts[0], counts[1]};
    MatchSettings settings;
    settings.seed = world.seed;
    // ticks is the tick play stops before, not how many are played: from tick 90 with end 140,
    // fifty ticks are played.
    settings.ticks = end;
    settings.start = from;
    MatchReport report{};
    // The name holds quotation marks, so the header must escape them to stay valid JSON.
    report.teams[0].team_name = "homing \"h\"";
    report.teams[1].team_name = "chase";
    for (int seat = 0; seat < seat_count; ++seat) report.teams[seat].match_id = "m-" + name;
    ReplayWriter replay{};
    std::string error;
    // A failed open is reported, yet the recording goes on, and the test then fails on what
    // follows.
    EXPECT_TRUE(open_replay(replay, recorded.path, error)) << error;
    // The header is written before any tick is played, so it holds the starting world.
    write_replay_header(replay, world, settings, report.teams);
    TurnMemory memory[seat_count] = {fresh_turn_memory(), fresh_turn_memory()};
    const DecideFn decide[seat_count] = {homing::decide, chase::decide};
    const int32_t first = world.tick;
    bool seat1_gone = false;
    while (world.tick < end) {
        // The snapshot is taken before any command or advance, so it is the world whose state this
        // tick sends.
        recorded.worlds.push_back(world);
        recorded.behaviour.push_back({behaviour[0], behaviour[1]});
        // Scripted events fall by offset from the first tick, so a match from tick 90 misses at
        // 93, faults at 101, and so on.
        const int32_t k = world.tick - first;
        std::vector<GameEvent> events;
        std::vector<CommandDifference> differences;
        // From the fault on, seat 1 counts as unanswered on every tick.
        bool answered[seat_count] = {true, !seat1_gone};
        for (int seat = 0; seat < seat_count; ++seat) {
            // Seat 1 skips its turn on the missed tick and after it goes silent; it then keeps
            // whatever world.commands already holds.
            if (seat == 1 && (seat1_gone || k == 3)) continue;
            CommandRecord command;
            // world.commands is replaced only when take_turn returns true; otherwise the previous
            // tick's command is played again.
            if (take_turn(view_for_seat(world, seat), memory[seat], decide[seat], command))
                world.commands[seat] = command;
        }
        // The miss is added to the counts after this tick's snapshot, so the world at offset 3
        // still shows 0 misses and the one at offset 4 shows 1.
        if (k == 3) {
            answered[1] = false;
            events.push_back(GameEvent{EventKind::miss, 1, -1, -1, {}});
            ++behaviour[1].misses;
        }
        // A refusal only becomes an event; it changes nothing in play.
        if (k == 8)
            events.push_back(GameEvent{EventKind::refused, 1, -1, -1, "process 7 is not it"});
        // From here seat 1 stands still for good, since its turns are skipped from now on; the
        // report fields are what the result line will carry.
        if (k == 11) {
            seat1_gone = true;
            answered[1] = false;
            world.commands[1] = stand_still_command();
            events.push_back(GameEvent{EventKind::fault, 1, -1, -1, "no-answer: silent"});
            report.teams[1].outcome = Outcome::no_answer;
            report.teams[1].detail = "silent";
            report.teams[1].fault_tick = world.tick;
            report.teams[1].last_bytes = "77 01";
        }
        // The difference is only recorded; seat 0 still plays its own command.
        if (k == 5) differences.push_back({0, "command differs from the homing edition"});
        // Counts are noted before the world advances, and the line is written afterwards with
        // world.tick - 1, the tick just played.
        note_commands(world, behaviour, events);
        advance_world(world, events);
        write_replay_tick(replay, world, world.tick - 1, answered, events, differences);
    }
    // The end world is added too, so worlds holds one more entry than ticks played: 161 for ticks
    // 0 to 159.
    recorded.worlds.push_back(world);
    recorded.behaviour.push_back({behaviour[0], behaviour[1]});
    // ticks_played is the end tick, which also covers ticks before a starting position;
    // states_sent counts only the ticks played here.
    report.ticks_played = world.tick;
    for (int seat = 0; seat < seat_count; ++seat) {
        report.score[seat] = world.score[seat];
        report.counts[seat] = {world.counts[seat], behaviour[seat]};
        report.teams[seat].states_sent = world.tick - first;
    }
    // The higher score wins; equal scores give -1.
    report.winner = world.score[0] > world.score[1] ? 0 : world.score[1] > world.score[0] ? 1 : -1;
    // One difference, matching the single one recorded at offset 5.
    report.teams[0].differing_count = 1;
    write_replay_result(replay, report);
    EXPECT_TRUE(close_replay(replay));
    // Read after close_replay, once the writer's hash covers the whole file.
    recorded.hash = replay.hash;
    recorded.text = read_text(recorded.path);
    return recorded;
}

// Zero counts and no starting position, so play runs from tick 0 to ticks - 1.
Recorded record_from_seed(const std::string& name, uint64_t seed, int32_t ticks) {
    const BehaviourCounts none[seat_count] = {};
    return record(name, make_world(seed), none, nullptr, ticks);
}

// Stricter than ==: floating values must match bit for bit, so 0.0 and -0.0 differ.
bool same_bits(const void* a, const void* b, size_t size) {
    return std::memcmp(a, b, size) == 0;
}

// Every field of the world that play depends on; the trails compared oldest first, however
// their rings turn.
void expect_same_world(const World& got, const World& want, const std::string& where) {
    // Every failure below is tagged with where, such as "tick 12".
    SCOPED_TRACE(where);
    EXPECT_EQ(got.seed, want.seed);
    EXPECT_EQ(got.tick, want.tick);
    EXPECT_TRUE(same_bits(got.homes, want.homes, sizeof got.homes));
    EXPECT_EQ(got.obstacles.size(), want.obstacles.size());
    // The bytes are compared only when the sizes agree, so memcmp never reads past the shorter
    // vector.
    EXPECT_TRUE(got.obstacles.size() == want.obstacles.size() &&
                same_bits(got.obstacles.data(), want.obstacles.data(),
                          got.obstacles.size() * sizeof(Vec2)));
    EXPECT_TRUE(same_bits(got.extra_points, want.extra_points, sizeof got.extra_points));
    EXPECT_TRUE(same_bits(got.extra_velocity, want.extra_velocity, sizeof got.extra_velocity));
    EXPECT_TRUE(same_bits(got.score, want.score, sizeof got.score));
    EXPECT_TRUE(same_bits(got.counts, want.counts, sizeof got.counts));
    EXPECT_EQ(got.token_timer, want.token_timer);
    for (int seat = 0; seat < seat_count; ++seat) {
        const CommandRecord& a = got.commands[seat];
        const CommandRecord& b = want.commands[seat];
        EXPECT_TRUE(same_bits(a.orders, b.orders, sizeof a.orders)) << "seat " << seat;
        EXPECT_TRUE(same_bits(a.targets, b.targets, sizeof a.targets)) << "seat " << seat;
        EXPECT_TRUE(same_bits(a.extras, b.extras, sizeof a.extras)) << "seat " << seat;
        for (int hero = 0; hero < hero_count; ++hero) {
            const HeroState& h = got.heroes[seat][hero];
            const HeroState& w = want.heroes[seat][hero];
            const std::string who =
                "seat " + std::to_string(seat) + " hero " + std::to_string(hero);
            EXPECT_TRUE(same_bits(&h.pos, &w.pos, sizeof h.pos)) << who;
            EXPECT_TRUE(same_bits(&h.heading, &w.heading, sizeof h.heading)) << who;
            EXPECT_EQ(h.homebound, w.homebound) << who;
            EXPECT_EQ(h.recovering, w.recovering) << who;
            EXPECT_EQ(h.rooted, w.rooted) << who;
            EXPECT_EQ(h.charge, w.charge) << who;
            // Each ring is read from its own world's history_head: if trail_lag were 4 and the
            // head 3, slots 3, 0, 1, 2 would be read, which lines up trails whose heads differ.
            for (int k = 0; k < rules::trail_lag; ++k) {
                const Vec2 a_point = h.history[(got.history_head + k) % rules::trail_lag];
                const Vec2 b_point = w.history[(want.history_head + k) % rules::trail_lag];
                EXPECT_TRUE(same_bits(&a_point, &b_point, sizeof a_point)) << who << " trail " << k;
            }
            // Compares the rebuilt world with itself: a rebuilt position must record each hero's
            // start as its present place.
            EXPECT_TRUE(same_bits(&got.start[seat][hero], &h.pos, sizeof h.pos))
                << who << ": the start is where the hero stands";
        }
    }
}

void expect_same_counts(const BehaviourCounts (&got)[seat_count],
                        const std::vector<BehaviourCounts>& want, const std::string& where) {
    // Every field of the counts is compared byte for byte, though the message prints only holds
    // and misses.
    for (int seat = 0; seat < seat_count; ++seat) {
        EXPECT_TRUE(same_bits(&got[seat], &want[seat], sizeof got[seat]))
            << where << " seat " << seat << ": holds " << got[seat].holds << "/" << want[seat].holds
            << ", misses " << got[seat].misses << "/" << want[seat].misses;
    }
}

// `line` with the first `from` in it replaced.
void replace_once(std::string& line, const std::string& from, const std::string& to) {
    // A failed ASSERT leaves only this function, so the line stays unchanged and the case then
    // fails on the refusal it expects.
    const size_t at = line.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    line.replace(at, from.size(), to);
}

// The file's lines, without their ends.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each "\n" and adds no empty line after a final one, so a 40-tick replay gives
    // 42 lines: the header, 40 ticks and the result.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    // Every line gets a "\n", the last one too, so joining the lines of a written replay gives its
    // text back.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The rebuild of `text` at `tick`; the problem when it is refused.
bool rebuild_text(const std::string& name, const std::string& text, int32_t tick,
                  std::string& problem) {
    // The text goes to a temporary file because rebuild_positions reads a path; the file is
    // removed whether the rebuild succeeds or not.
    const std::string path = temp_path(name);
    write_text(path, text);
    std::vector<ReplayPosition> positions;
    // A span of one element over tick asks for that single position.
    const bool ok = rebuild_positions(path, std::span<const int32_t>(&tick, 1), positions, problem);
    fs::remove(path);
    return ok;
}

}  // namespace

// The world the match had at each tick asked for, with its counts so far and the hash the
// writer computed, in the order asked (a tick asked twice comes twice).
TEST(ReplayPosition, RebuildsTheWorldOfEveryTickAskedFor) {
    // 160 ticks from seed 1; first_tick is 0, so worlds[t] is the world at tick t.
    const Recorded match = record_from_seed("whole", 1, 160);
    // Out of order and with 12 twice, to show positions follow the order asked; 159 is the last
    // tick played.
    const std::vector<int32_t> ticks = {150, 0, 4, 12, 12, 159, 77};
    std::vector<ReplayPosition> positions;
    std::string problem;
    ASSERT_TRUE(rebuild_positions(match.path, ticks, positions, problem)) << problem;
    ASSERT_EQ(positions.size(), ticks.size());
    for (size_t k = 0; k < ticks.size(); ++k) {
        const ReplayPosition& p = positions[k];
        const std::string where = "tick " + std::to_string(ticks[k]);
        EXPECT_EQ(p.tick, ticks[k]);
        // Every position carries the hash of the whole file, whatever its tick.
        EXPECT_EQ(p.replay_hash, match.hash) << where;
        EXPECT_EQ(p.replay_ticks, 160);
        EXPECT_EQ(p.replay, match.path);
        expect_same_world(p.world, match.worlds[ticks[k]], where);
        expect_same_counts(p.behaviour, match.behaviour[ticks[k]], where);
    }
    // The counts carry the seat's missed deadline from tick 3 on, and the detours counted.
    EXPECT_EQ(positions[1].behaviour[1].misses, 0);
    EXPECT_EQ(positions[2].behaviour[1].misses, 1);
    // positions[0] is tick 150, late enough for seat 0 to have made detours.
    EXPECT_GT(positions[0].behaviour[0].detours, 0);
    fs::remove(match.path);
}

// The header of a match from a position gives the whole world at its tick: a position taken
// from that replay in turn is the world its own match had, from its first tick on.
TEST(ReplayPosition, AReplayFromAPositionIsAPositionsSourceInTurn) {
    const Recorded source = record_from_seed("source", 4, 120);
    std::vector<ReplayPosition> at;
    std::string problem;
    const int32_t tick = 90;
    // Tick 90 of the source becomes the start of a second match.
    ASSERT_TRUE(rebuild_positions(source.path, std::span<const int32_t>(&tick, 1), at, problem))
        << problem;
    // That match starts from tick 90's world and counts and plays to 140, so onward.worlds[t - 90]
    // is the world at tick t.
    const Recorded onward = record("onward", at[0].world, at[0].behaviour, &at[0], 140);
    const std::vector<std::string> lines = lines_of(onward.text);
    // The header names its source: the replay, the source's hash and the tick.
    EXPECT_NE(lines[0].find("\"from\":{\"replay\":"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"replay_hash\":\"" + hash_text(source.hash) + "\",\"tick\":90,"),
              std::string::npos);
    // The first tick line follows the header straight away and is tick 90, not 0.
    EXPECT_EQ(lines[1].rfind("{\"type\":\"tick\",\"tick\":90,", 0), 0u);

    const std::vector<int32_t> ticks = {90, 91, 130};
    std::vector<ReplayPosition> positions;
    ASSERT_TRUE(rebuild_positions(onward.path, ticks, positions, problem)) << problem;
    for (size_t k = 0; k < ticks.size(); ++k) {
        const std::string where = "onward tick " + std::to_string(ticks[k]);
        // Offset by the first tick: tick 130 is onward.worlds[40].
        expect_same_world(positions[k].world, onward.worlds[ticks[k] - 90], where);
        expect_same_counts(positions[k].behaviour, onward.behaviour[ticks[k] - 90], where);
        EXPECT_EQ(positions[k].replay_hash, onward.hash);
    }
    // Before its first tick that replay has no world to give.
    const int32_t before = 89;
    // Tick 89 lies before the onward match began; the message gives the range 90 to 139, since 140
    // is the end and not played.
    EXPECT_FALSE(
        rebuild_positions(onward.path, std::span<const int32_t>(&before, 1), positions, problem));
    EXPECT_NE(problem.find("tick 89 is not in the replay: its ticks run from 90 to 139"),
              std::string::npos)
        << problem;
    fs::remove(source.path);
    fs::remove(onward.path);
}

// Lines of kinds this host does not write (another version's) stand outside the hash and are
// skipped; so the positions and the hash are the same with them.
TEST(ReplayPosition, LinesOfUnknownTypesAreSkipped) {
    // 30 ticks give 32 lines, the result last.
    const Recorded match = record_from_seed("unknown", 2, 30);
    std::vector<std::string> lines = lines_of(match.text);
    // Put just before the result line.
    lines.insert(lines.end() - 1, "{\"type\":\"think\",\"seat\":0,\"times\":[[0,12]]}");
    // Put between the lines of ticks 3 and 4, since tick t sits at index t + 1.
    lines.insert(lines.begin() + 5, "{\"type\":\"drawing\",\"tick\":3}");
    const std::string path = temp_path("unknown-more");
    write_text(path, joined(lines));
    const int32_t tick = 20;
    std::vector<ReplayPosition> positions;
    std::string problem;
    ASSERT_TRUE(rebuild_positions(path, std::span<const int32_t>(&tick, 1), positions, problem))
        << problem;
    // The hash equals the writer's, so the added lines were left out of it.
    EXPECT_EQ(positions[0].replay_hash, match.hash);
    expect_same_world(positions[0].world, match.worlds[20], "with lines of other types");
    fs::remove(path);
    fs::remove(match.path);
}

// Whatever was changed, the rebuild stops at the first line that does not check and names it:
// the tick for a tick line, the header or the result otherwise.
TEST(ReplayPosition, RefusesAChangedReplayNamingWhereItDiffers) {
    const Recorded match = record_from_seed("changed", 3, 40);
    const std::vector<std::string> lines = lines_of(match.text);
    ASSERT_EQ(lines.size(), 42u);
    using Change = std::vector<std::string> (*)(std::vector<std::string>);
    // tick is the position asked for; named is text the problem must contain.
    struct Case {
        const char* what;
        Change change;
        int32_t tick;  // the position asked for
        const char* named;
    };
    const std::vector<Case> cases = {
        {"a hero moved in tick 30's line",
         [](std::vector<std::string> l) {
             // The first digit of the first position becomes '2' if it was '1' and '1' otherwise,
             // so it always changes.
             const size_t at = l[31].find("\"pos\":[") + 7;
             l[31][at] = l[31][at] == '1' ? '2' : '1';
             return l;
         },
         35, "tick 30 (line 32): the line is not what the world played again gives: at column"},
        {"a later line changed, a position before it asked for",
         [](std::vector<std::string> l) {
             // A score like [3 becomes [13 at tick 35, yet tick 10 is asked for: the whole file is
             // checked, not only up to the tick wanted.
             replace_once(l[36], "\"score\":[", "\"score\":[1");
             return l;
         },
         10, "tick 35 (line 37)"},
        {"a hero sent elsewhere than the line says",
         [](std::vector<std::string> l) {
             // Index 21 is tick 20.
             replace_once(l[21], "\"target\":[", "\"target\":[1");
             return l;
         },
         30, "tick 20 (line 22)"},
        {"an event the world did not make",
         [](std::vector<std::string> l) {
             // Index 4 is tick 3; a pickup is put first in its events.
             replace_once(l[4], "\"events\":[",
                          "\"events\":[{\"kind\":\"pickup\",\"seat\":0,\"hero\":0},");
             return l;
         },
         30, "tick 3 (line 5)"},
        {"a tick line left out",
         [](std::vector<std::string> l) {
             l.erase(l.begin() + 12);
             return l;
         },
         30, "line 13: tick 12 where tick 11 belongs"},
        {"a tick line given twice",
         [](std::vector<std::string> l) {
             l.insert(l.begin() + 12, l[12]);
             return l;
         },
         30, "line 14: tick 11 where tick 12 belongs"},
        {"another seed's map",
         [](std::vector<std::string> l) {
             // With seed 4, the obstacles written for seed 3 no longer match the map the seed
             // gives.
             replace_once(l[0], "\"seed\":3,", "\"seed\":4,");
             return l;
         },
         5, "line 1: the header's obstacles are not those of seed 4's map"},
        {"an obstacle more",
         [](std::vector<std::string> l) {
             // An extra obstacle at 7,7 is put first.
             replace_once(l[0], "\"obstacles\":[[", "\"obstacles\":[[7,7],[");
             return l;
         },
         5, "line 1: the header's obstacles are not those of seed 3's map"},
        {"another game's size",
         [](std::vector<std::string> l) {
             replace_once(l[0], "\"arena_radius\":1200,", "\"arena_radius\":1300,");
             return l;
         },
         5, "line 1: the header's arena_radius is not this game's"},
        {"a start that is not the map's",
         [](std::vector<std::string> l) {
             // The first hero's first start coordinate moves by one.
             replace_once(l[0], "\"start\":[[[-670,", "\"start\":[[[-671,");
             return l;
         },
         5, "line 1: the header's start are not those of seed 3's map"},
        {"a result with another score",
         [](std::vector<std::string> l) {
             // The result's first score gains a leading 9.
             replace_once(l[41], "\"score\":[", "\"score\":[9");
             return l;
         },
         5, "line 42 (the result): it is not the result of the match played again"},
        {"a result with other counts",
         [](std::vector<std::string> l) {
             replace_once(l[41], "\"holds\":", "\"holds\":1");
             return l;
         },
         5, "line 42 (the result)"},
        {"no result line",
         [](std::vector<std::string> l) {
             l.pop_back();
             return l;
         },
         5, "the replay ends without its result line after line 41"},
        {"a line after the result",
         [](std::vector<std::string> l) {
             // Even a think line, skipped elsewhere, is refused after the result.
             l.push_back("{\"type\":\"think\"}");
             return l;
         },
         5, "line 43: a line after the result line"},
        {"a second header",
         [](std::vector<std::string> l) {
             l.insert(l.begin() + 3, l[0]);
             return l;
         },
         5, "line 4: a second header"},
        {"a line that is not JSON",
         [](std::vector<std::string> l) {
             l[7] = l[7].substr(0, 100);
             return l;
         },
         5, "line 8: not a JSON object"},
        {"a line longer than any replay's",
         [](std::vector<std::string> l) {
             // Ten bytes over max_replay_line.
             l[7] = std::string(max_replay_line + 10, ' ');
             return l;
         },
         5, "line 8: longer than 1048576 bytes"},
        {"not a replay at all",
         [](std::vector<std::string>) {
             // A single short line of bytes that are not JSON.
             return std::vector<std::string>{
                 "\x7f"
                 "ELF\x02\x01"};
         },
         5, "line 1 is not a replay header (not JSON)"},
        {"a header of another format",
         [](std::vector<std::string> l) {
             replace_once(l[0], "\"format\":1,", "\"format\":2,");
             return l;
         },
         5, "line 1: the header's format is not 1"},
        {"a tick past the last", [](std::vector<std::string> l) { return l; }, 40,
         "tick 40 is not in the replay: its ticks run from 0 to 39"},
    };
    // Every case writes to the same temporary path, so each problem can be checked to start with
    // it.
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_FALSE(rebuild_text("changed-case", joined(c.change(lines)), c.tick, problem))
            << c.what;
        EXPECT_NE(problem.find(c.named), std::string::npos) << c.what << ":\n" << problem;
        // rfind at position 0 tests that the problem starts with the file's path and ": ".
        EXPECT_EQ(problem.rfind(temp_path("changed-case") + ": ", 0), 0u)
            << c.what << ": names the file:\n"
            << problem;
    }
    // The unchanged file checks, so each refusal above is the change's.
    std::string problem;
    // The same lines unchanged, with tick 35 asked for, are accepted.
    EXPECT_TRUE(rebuild_text("changed-none", joined(lines), 35, problem)) << problem;
    fs::remove(match.path);
}

// The file itself: empty, cut in the middle of a line, a folder, missing.
TEST(ReplayPosition, RefusesFilesThatAreNotWholeReplays) {
    const Recorded match = record_from_seed("files", 5, 10);
    std::string problem;
    EXPECT_FALSE(rebuild_text("empty", "", 0, problem));
    EXPECT_NE(problem.find("the file is empty: no replay header"), std::string::npos) << problem;
    EXPECT_FALSE(rebuild_text("cut", match.text.substr(0, match.text.size() - 20), 0, problem));
    EXPECT_NE(problem.find("the file ends in the middle of line 12"), std::string::npos) << problem;
    const std::string header = match.text.substr(0, match.text.find('\n'));
    // The header without its "\n" still counts as cut, so every line must end in a newline.
    EXPECT_FALSE(rebuild_text("header-only", header, 0, problem));
    EXPECT_TRUE(problem.ends_with(": the file ends in the middle of line 1")) << problem;
    const int32_t tick = 0;
    std::vector<ReplayPosition> positions;
    const fs::path folder = fs::temp_directory_path() / "tamo_position_folder";
    fs::create_directories(folder);
    // A folder given as the replay is refused.
    EXPECT_FALSE(
        rebuild_positions(folder.string(), std::span<const int32_t>(&tick, 1), positions, problem));
    EXPECT_NE(problem.find("is a folder"), std::string::npos) << problem;
    // A missing file is refused with its name in the problem.
    EXPECT_FALSE(rebuild_positions((folder / "missing.jsonl").string(),
                                   std::span<const int32_t>(&tick, 1), positions, problem));
    EXPECT_NE(problem.find("missing.jsonl"), std::string::npos) << problem;
    fs::remove_all(folder);
    fs::remove(match.path);
}
