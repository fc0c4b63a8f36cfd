/*
 * Rebuilds a recorded match one line at a time and checks each line against what the writer would
 * produce. begin_rebuild resets the state and sorts the ticks asked for. rebuild_line turns the
 * first line into a world, either the seed's map or the position the header's "from" gives. After
 * that it plays each tick line again and rebuilds the line from the world, which must equal the
 * file's byte for byte. finish_rebuild checks that the replay is complete and puts the hash on
 * every position taken. rebuild_replay runs these three over a file, and rebuild_positions returns
 * the positions in the order the caller asked.
 */
#include "host/match/replay_position.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/match/position_json.h"
#include "host/match/replay_values.h"
#include "host/match/replay_writer.h"
#include "json/json_reader.h"
#include "platform/file.h"
#include "text/line_reader.h"

namespace {

// Sets the message and returns false, so every check can report and leave in one statement.
bool fail(std::string& problem, const std::string& what) {
    problem = what;
    return false;
}

// Uses rebuild.line, which rebuild_line has already advanced to the line being checked.
std::string line_name(const ReplayRebuild& rebuild) {
    return "line " + std::to_string(rebuild.line);
}

// "tick 300 (line 302)": the tick a person looks for, and where it stands in the file.
std::string tick_name(const ReplayRebuild& rebuild) {
    // world.tick is the tick the current line must carry, because play_tick_line calls this before
    // it advances the world.
    return "tick " + std::to_string(rebuild.world.tick) + " (" + line_name(rebuild) + ")";
}

// Where two texts first differ, with a little of each from there.
std::string first_difference(std::string_view recorded, std::string_view rebuilt) {
    // Length of the common prefix: std::mismatch walks only the shorter text's length, so when one
    // text is a prefix of the other, common is the shorter size.
    const size_t common = static_cast<size_t>(
        std::mismatch(recorded.begin(),
                      recorded.begin() + std::min(recorded.size(), rebuilt.size()), rebuilt.begin())
            .first -
        recorded.begin());
    // Starts the excerpts 24 bytes before the difference when there are that many. For example,
    // common 100 gives from 76 and "column 101", with up to 64 bytes of each text from byte 76.
    const size_t from = common < 24 ? 0 : common - 24;
    const auto excerpt = [from](std::string_view text) {
        std::string quoted(1, '"');
        // Clamps `from` to the text's size, so a text shorter than the common point gives an empty
        // excerpt rather than throwing.
        quoted.append(text.substr(std::min(from, text.size()), 64));
        quoted += '"';
        return quoted;
    };
    return "at column " + std::to_string(common + 1) + " the file has " + excerpt(recorded) +
           ", the world played again gives " + excerpt(rebuilt);
}

// ---- the header

bool equal_points(std::span<const Vec2> a, std::span<const Vec2> b) {
    // Compares coordinates exactly, which relies on read_real returning the same double the writer
    // printed.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Vec2 p, Vec2 q) {
               return p.x == q.x && p.y == q.y;
           });
}

// Checks each header field in turn and stops at the first that is wrong. It rebuilds the seed's
// world and rejects a header whose obstacles or homes differ from it. It then either checks
// `start` and `extra_points` against the seed, or places them and reads "from".
bool read_header(ReplayRebuild& rebuild, const JsonValue& header, std::string& problem) {
    const JsonValue* type = header.find("type");
    int64_t format = 0;
    if (type == nullptr || type->text != "header")
        return fail(problem, "line 1 is not a replay header");
    // The format must be exactly 1, since read_whole bounds it to [1, 1].
    if (!read_whole(header.find("format"), 1, 1, format))
        return fail(problem, "line 1: the header's format is not 1");
    uint64_t seed = 0;
    if (!read_seed(header.find("seed"), seed)) return fail(problem, "line 1: the header's seed");
    if (!read_int32(header.find("ticks"), 1, INT32_MAX, rebuild.replay_ticks))
        return fail(problem, "line 1: the header's ticks");
    const struct {
        const char* key;
        double size;
    } sizes[] = {{"arena_radius", rules::arena_radius},
                 {"obstacle_radius", rules::obstacle_radius},
                 {"home_radius", rules::home_radius}};
    // The sizes must equal this game's constants exactly. A replay made under other rules is
    // refused rather than played with the wrong geometry.
    for (const auto& size : sizes) {
        double value = 0;
        if (!read_real(header.find(size.key), false, value) || value != size.size)
            return fail(problem,
                        std::string("line 1: the header's ") + size.key + " is not this game's");
    }
    // The map is the seed's: the header must say the same.
    World& world = rebuild.world;
    world = make_world(seed);
    const std::string map = " are not those of seed " + std::to_string(seed) + "'s map";
    const JsonValue* obstacles = header.find("obstacles");
    // Sized to however many items the header lists, so read_points accepts any count and
    // equal_points then rejects a count that differs from the seed's. A missing or non-array value
    // gives size 0, which read_points refuses.
    std::vector<Vec2> listed(obstacles != nullptr && obstacles->kind == JsonValue::Kind::array
                                 ? obstacles->items.size()
                                 : 0);
    if (!read_points(obstacles, false, listed) || !equal_points(listed, world.obstacles))
        return fail(problem, "line 1: the header's obstacles" + map);
    Vec2 homes[seat_count];
    if (!read_points(header.find("homes"), false, homes) || !equal_points(homes, world.homes))
        return fail(problem, "line 1: the header's homes" + map);
    const JsonValue* start = header.find("start");
    Vec2 places[seat_count][hero_count];
    Vec2 extras[extra_point_count];
    // Each seat's entry must be an array of exactly seat_count entries, each holding exactly
    // hero_count points with no nulls.
    for (int seat = 0; seat < seat_count; ++seat) {
        if (!read_points(array_item(start, seat, seat_count), false, places[seat]))
            return fail(problem, "line 1: the header's start");
    }
    if (!read_points(header.find("extra_points"), false, extras))
        return fail(problem, "line 1: the header's extra_points");

    const JsonValue* from = header.find("from");
    if (from == nullptr) {
        // A match from the seed's start: the header shows that start.
        for (int seat = 0; seat < seat_count; ++seat) {
            if (!equal_points(places[seat], world.start[seat]))
                return fail(problem, "line 1: the header's start" + map);
        }
        if (!equal_points(extras, world.extra_points))
            return fail(problem, "line 1: the header's extra_points" + map);
    } else {
        // A match from a recorded position: its header gives the whole world at that tick.
        for (int seat = 0; seat < seat_count; ++seat) {
            for (int hero = 0; hero < hero_count; ++hero) {
                // Both the start and the current place are set, because read_position_json expects
                // the heroes to be placed already. A position taken later sets `start` again from
                // the heroes.
                world.start[seat][hero] = places[seat][hero];
                world.heroes[seat][hero].pos = places[seat][hero];
            }
        }
        std::copy(std::begin(extras), std::end(extras), world.extra_points);
        std::string why;
        // Fills in the rest of the world, including world.tick, and the behaviour counts so far.
        if (!read_position_json(*from, world, rebuild.behaviour, why))
            return fail(problem, "line 1: " + why);
    }
    // The tick the first tick line must carry. It is also the lower end of the range
    // finish_rebuild reports.
    rebuild.first_tick = world.tick;
    rebuild.has_header = true;
    return true;
}

// ---- a tick line

// The command in force, as the line records it, and whether the seat answered in time.
bool read_team(const JsonValue* team, CommandRecord& command, bool& answered) {
    // "answered" must be a boolean, and each hero must give an order, a target and extras. Any
    // field that is missing or of the wrong type fails the whole team.
    if (team == nullptr || !read_flag(team->find("answered"), answered)) return false;
    const JsonValue* heroes = team->find("heroes");
    // Starts from the stand-still command so that fields not read below keep its values.
    command = stand_still_command();
    for (int hero = 0; hero < hero_count; ++hero) {
        const JsonValue* h = array_item(heroes, hero, hero_count);
        // The target may be null (NaN), unlike the header's points. The extras must have exactly
        // as many numbers as command.extras[hero] holds.
        if (h == nullptr ||
            !read_int32(h->find("order"), INT32_MIN, INT32_MAX, command.orders[hero]) ||
            !read_point(h->find("target"), true, command.targets[hero]) ||
            !read_int32s(h->find("extras"), command.extras[hero]))
            return false;
    }
    return true;
}

// The host's own findings of the tick, which no replay of the world can know: missed
// deadlines, faults, refused connections, commands that differ from an edition's.
bool read_host_events(ReplayRebuild& rebuild, const JsonValue* listed,
                      std::vector<CommandDifference>& differences) {
    // Only the host's own events are kept, plus "differ" entries. The world's events are dropped
    // here because advance_world produces them again and the rebuilt line must then match.
    if (listed == nullptr || listed->kind != JsonValue::Kind::array) return false;
    for (const JsonValue& e : listed->items) {
        const JsonValue* kind = e.find("kind");
        if (kind == nullptr || kind->kind != JsonValue::Kind::string) return false;
        const EventKind host_kinds[] = {EventKind::miss, EventKind::fault, EventKind::refused};
        const auto* host_kind =
            std::find_if(std::begin(host_kinds), std::end(host_kinds),
                         [&](EventKind k) { return kind->text == event_kind_name(k); });
        const bool differ = kind->text == "differ";
        // Any other kind, including one this host does not know, is left to the world played
        // again.
        if (host_kind == std::end(host_kinds) && !differ) continue;  // the world's: played again
        // "differ" entries borrow the fault kind only while being read. They go into
        // `differences`, never into the events.
        GameEvent event{differ ? EventKind::fault : *host_kind, 0, -1, -1, {}};
        const JsonValue* detail = e.find("detail");
        // "seat" is required and must be a valid seat. "hero" is optional and stays -1 when
        // absent. "detail" is optional but must be a string when present.
        if (!read_int32(e.find("seat"), 0, seat_count - 1, event.seat) ||
            (e.find("hero") != nullptr &&
             !read_int32(e.find("hero"), 0, hero_count - 1, event.hero)) ||
            (detail != nullptr && detail->kind != JsonValue::Kind::string))
            return false;
        if (detail != nullptr) event.detail = detail->text;
        if (differ) {
            differences.push_back(CommandDifference{event.seat, event.detail});
        } else {
            // Misses are counted here because only the host saw them. The counts then match the
            // ones the match kept.
            if (event.kind == EventKind::miss) ++rebuild.behaviour[event.seat].misses;
            rebuild.events.push_back(std::move(event));
        }
    }
    return true;
}

void take_position(ReplayRebuild& rebuild) {
    // The position's path and hash are left empty here: finish_rebuild sets the hash and
    // rebuild_replay sets the path once the whole file checks.
    ReplayPosition position{rebuild.world, {}, {}, 0, rebuild.world.tick, rebuild.replay_ticks};
    std::copy(std::begin(rebuild.behaviour), std::end(rebuild.behaviour), position.behaviour);
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero)
            position.world.start[seat][hero] = position.world.heroes[seat][hero].pos;
    }
    rebuild.taken.push_back(std::move(position));
}

// Order matters: the tick number is checked first. Then the position is taken, the commands are
// read into the world, the host events are read, and the world is advanced. Last, the line is
// rebuilt and compared, and it joins the hash only when it matches.
bool play_tick_line(ReplayRebuild& rebuild, const JsonValue& entry, std::string_view line,
                    std::string& problem) {
    World& world = rebuild.world;
    // Named before the world advances, so the messages below name the tick being played, not the
    // next one.
    const std::string where = tick_name(rebuild);
    int32_t tick = 0;
    if (!read_int32(entry.find("tick"), 0, INT32_MAX, tick))
        return fail(problem, line_name(rebuild) + ": a tick line without its tick");
    // Ticks must run consecutively from first_tick. A skipped, repeated or reordered line fails
    // here.
    if (tick != world.tick) {
        return fail(problem, line_name(rebuild) + ": tick " + std::to_string(tick) +
                                 " where tick " + std::to_string(world.tick) + " belongs");
    }
    // `wanted` is ascending and each value appears once, so only its next unmet entry can match.
    // The position is taken before this line's commands overwrite world.commands, so it holds the
    // commands of the tick before.
    if (rebuild.taken.size() < rebuild.wanted.size() &&
        rebuild.wanted[rebuild.taken.size()] == tick)
        take_position(rebuild);

    bool answered[seat_count] = {};
    const JsonValue* teams = entry.find("teams");
    for (int seat = 0; seat < seat_count; ++seat) {
        const JsonValue* team = array_item(teams, seat, seat_count);
        if (!read_team(team, world.commands[seat], answered[seat]))
            return fail(problem, where + ": the commands of seat " + std::to_string(seat) +
                                     " cannot be read");
    }
    // The line lists the host's events first, then the holds and the world's events, then
    // the commands that differ: the order in which the match found them.
    rebuild.events.clear();
    std::vector<CommandDifference> differences;
    if (!read_host_events(rebuild, entry.find("events"), differences))
        return fail(problem, where + ": its events cannot be read");
    // Counts the commands into the behaviour counts before the world advances.
    note_commands(world, rebuild.behaviour, rebuild.events);
    advance_world(world, rebuild.events);
    const std::string rebuilt =
        replay_tick_line(world, tick, answered, rebuild.events, differences);
    // The file's line must equal the writer's line for the world played again, which catches any
    // value the reads above let through.
    if (rebuilt != line) {
        return fail(problem, where + ": the line is not what the world played again gives: " +
                                 first_difference(line, rebuilt));
    }
    // The hash covers each checked tick line with its line end. Skipped lines of unknown types
    // never enter it.
    rebuild.hash = add_to_replay_hash(rebuild.hash, line);
    rebuild.hash = add_to_replay_hash(rebuild.hash, "\n");
    return true;
}

// ---- the result line

bool read_result_team(const JsonValue* entry, TeamReport& team, bool& states_sent) {
    // team_name and outcome are required. A team that did not simply play must also give a detail,
    // its last bytes and a fault tick of -1 or more.
    if (entry == nullptr) return false;
    const JsonValue* name = entry->find("team_name");
    const JsonValue* outcome = entry->find("outcome");
    if (name == nullptr || name->kind != JsonValue::Kind::string || outcome == nullptr ||
        !outcome_from_name(outcome->text, team.outcome))
        return false;
    team.team_name = name->text;
    team.fault_tick = -1;
    if (team.outcome != Outcome::played) {
        const JsonValue* detail = entry->find("detail");
        const JsonValue* bytes = entry->find("last_bytes");
        if (detail == nullptr || detail->kind != JsonValue::Kind::string || bytes == nullptr ||
            bytes->kind != JsonValue::Kind::string ||
            !read_int32(entry->find("fault_tick"), -1, INT32_MAX, team.fault_tick))
            return false;
        team.detail = detail->text;
        team.last_bytes = bytes->text;
    }
    // "differing_ticks" is optional, but when present it must be at least 1.
    if (entry->find("differing_ticks") != nullptr &&
        !read_int32(entry->find("differing_ticks"), 1, INT32_MAX, team.differing_count))
        return false;
    states_sent = entry->find("states_sent") != nullptr;
    // Reports through states_sent whether the field was present, and reads it only then.
    return !states_sent || read_whole(entry->find("states_sent"), 0, INT64_MAX, team.states_sent);
}

// The result as the writer makes it from the world played again and what only the host knew
// (names, outcomes, faults, counts of states sent): the whole line must be the same.
bool check_result_line(ReplayRebuild& rebuild, const JsonValue& entry, std::string_view line,
                       std::string& problem) {
    // Builds the report from the world played again and the counts kept, then takes the names and
    // outcomes from the line itself. The rebuilt line must equal the file's.
    const World& world = rebuild.world;
    MatchReport report{};
    report.ticks_played = world.tick;
    for (int seat = 0; seat < seat_count; ++seat) {
        report.score[seat] = world.score[seat];
        report.counts[seat] = TeamCounts{world.counts[seat], rebuild.behaviour[seat]};
    }
    // Higher score wins. A draw gives -1, for example scores 3 and 3.
    report.winner = world.score[0] > world.score[1] ? 0 : world.score[1] > world.score[0] ? 1 : -1;
    const JsonValue* teams = entry.find("teams");
    bool states_sent[seat_count] = {};
    for (int seat = 0; seat < seat_count; ++seat) {
        const JsonValue* team = array_item(teams, seat, seat_count);
        if (!read_result_team(team, report.teams[seat], states_sent[seat]))
            return fail(problem, line_name(rebuild) + ": the result of seat " +
                                     std::to_string(seat) + " cannot be read");
    }
    // The states-sent counts are written only when both seats give them.
    const std::string rebuilt = replay_result_line(report, states_sent[0] && states_sent[1]);
    if (rebuilt != line) {
        return fail(problem, line_name(rebuild) + " (the result): it is not the result of the " +
                                 "match played again: " + first_difference(line, rebuilt));
    }
    // The hash takes the result line rebuilt with false as its second argument, so it is the same
    // whether or not the states-sent counts appear.
    rebuild.hash = add_to_replay_hash(rebuild.hash, replay_result_line(report, false) + "\n");
    rebuild.has_result = true;
    return true;
}

}  // namespace

void begin_rebuild(ReplayRebuild& rebuild, std::span<const int32_t> ticks) {
    // Starts from a fresh rebuild, so the state left by an earlier file is gone.
    rebuild = ReplayRebuild{};
    rebuild.wanted.assign(ticks.begin(), ticks.end());
    // Sorted and deduplicated, so play_tick_line only has to compare the next entry. For example,
    // ticks {300, 100, 300} become {100, 300}.
    std::sort(rebuild.wanted.begin(), rebuild.wanted.end());
    rebuild.wanted.erase(std::unique(rebuild.wanted.begin(), rebuild.wanted.end()),
                         rebuild.wanted.end());
    rebuild.hash = replay_hash_start;
}

bool rebuild_line(ReplayRebuild& rebuild, std::string_view line, std::string& problem) {
    // Counted before any check, so even a rejected line is named by its number.
    ++rebuild.line;
    // The first check on every line: it runs before any JSON parsing, so no line longer than the
    // limit is ever parsed.
    if (line.size() > max_replay_line) {
        return fail(problem, line_name(rebuild) + ": longer than " +
                                 std::to_string(max_replay_line) + " bytes");
    }
    if (rebuild.has_result)
        return fail(problem, line_name(rebuild) + ": a line after the result line");
    JsonValue entry;
    std::string why;
    // A first line that is not a JSON object gets its own message, since it says the file is not a
    // replay at all.
    if (!read_json(line, entry, why) || entry.kind != JsonValue::Kind::object) {
        if (rebuild.line == 1) return fail(problem, "line 1 is not a replay header (not JSON)");
        return fail(problem, line_name(rebuild) + ": not a JSON object" +
                                 (why.empty() ? "" : " (" + why + ")"));
    }
    // Until a header is accepted, every line is read as the header. A failure is final, because
    // callers stop at the first false.
    if (!rebuild.has_header) return read_header(rebuild, entry, problem);
    const JsonValue* type = entry.find("type");
    const std::string kind =
        type != nullptr && type->kind == JsonValue::Kind::string ? type->text : std::string();
    if (kind == "tick") return play_tick_line(rebuild, entry, line, problem);
    if (kind == "result") return check_result_line(rebuild, entry, line, problem);
    if (kind == "header") return fail(problem, line_name(rebuild) + ": a second header");
    return true;  // a line of a type this host does not know, outside the hash: skipped
}

// Checks the conditions only the end of the file can decide: a header, a result line, every tick
// asked for taken, and no more ticks than the header allows.
bool finish_rebuild(ReplayRebuild& rebuild, std::string& problem) {
    if (!rebuild.has_header) return fail(problem, "the file is empty: no replay header");
    if (!rebuild.has_result) {
        return fail(problem, "the replay ends without its result line after " + line_name(rebuild) +
                                 ": the match was cut short or the file is incomplete");
    }
    if (rebuild.taken.size() < rebuild.wanted.size()) {
        const int32_t missing = rebuild.wanted[rebuild.taken.size()];
        // world.tick is the tick the next line would have had to carry, so the last tick played is
        // one less. With no tick lines this falls below first_tick.
        const int32_t last = rebuild.world.tick - 1;
        return fail(problem, "tick " + std::to_string(missing) + " is not in the replay: " +
                                 (last < rebuild.first_tick
                                      ? std::string("it holds no tick")
                                      : "its ticks run from " + std::to_string(rebuild.first_tick) +
                                            " to " + std::to_string(last)));
    }
    if (rebuild.world.tick > rebuild.replay_ticks) {
        return fail(problem, "the replay plays " + std::to_string(rebuild.world.tick) +
                                 " ticks, more than its header's " +
                                 std::to_string(rebuild.replay_ticks));
    }
    // The hash is known only after the result line, so it is stamped on the positions here.
    for (ReplayPosition& position : rebuild.taken) position.replay_hash = rebuild.hash;
    return true;
}

bool rebuild_replay(const std::string& path, std::span<const int32_t> ticks, ReplayRebuild& rebuild,
                    std::string& problem) {
    std::string why;
    std::FILE* file = platform::open_regular_file(path, why);
    if (file == nullptr) return fail(problem, why);
    begin_rebuild(rebuild, ticks);
    bool ok = true;
    int64_t cut_line = 0;  // the line the file stops in the middle of
    const bool read = read_lines(file, max_replay_line, [&](const std::string& line, bool ended) {
        // A line without a line end can only be the file's last, and its number is noted.
        if (!ended) {
            cut_line = rebuild.line + 1;
            // Whatever a file without a line end is, its first line says if it is a replay.
            if (rebuild.line > 0) return false;
        }
        ok = rebuild_line(rebuild, line, why);
        return ok;
    });
    if (!read) {
        why = std::string("cannot read: ") + std::strerror(errno);
        ok = false;
    } else if (ok && cut_line > 0) {
        why = "the file ends in the middle of line " + std::to_string(cut_line);
        ok = false;
    }
    std::fclose(file);
    // Runs only when every line checked and the file closed normally.
    if (ok) ok = finish_rebuild(rebuild, why);
    if (!ok) return fail(problem, path + ": " + why);
    // The path is recorded exactly as given.
    for (ReplayPosition& position : rebuild.taken) position.replay = path;
    return true;
}

// Rebuilds the whole file, then maps each tick asked for back to its position.
bool rebuild_positions(const std::string& path, std::span<const int32_t> ticks,
                       std::vector<ReplayPosition>& positions, std::string& problem) {
    ReplayRebuild rebuild;
    if (!rebuild_replay(path, ticks, rebuild, problem)) return false;
    // In the order asked, repeats included.
    positions.clear();
    for (const int32_t tick : ticks) {
        // `taken` lines up with the sorted, deduplicated `wanted`, so the tick's index there finds
        // its position. For example, ticks {300, 100, 300} give taken[1], taken[0], taken[1].
        const auto at = std::lower_bound(rebuild.wanted.begin(), rebuild.wanted.end(), tick);
        positions.push_back(rebuild.taken[static_cast<size_t>(at - rebuild.wanted.begin())]);
    }
    return true;
}
