/*
 * Writes a match's replay as JSON lines, one call per line, and keeps a running hash of the play.
 * The order of calls is open_replay, then write_replay_header, then write_replay_tick for each
 * played tick, then any write_replay_unhashed lines, then write_replay_result, then close_replay.
 * Every line passes through put_line, which adds the line end, folds hashed lines into
 * ReplayWriter::hash with add_to_replay_hash, and keeps the errno of the first failed write while
 * still attempting later ones. The tick and result lines come from builders that are also
 * exported, so a reader can rebuild them and compare them byte for byte.
 */
#include "host/match/replay_writer.h"

#include <cerrno>

#include "explain/point_json.h"
#include "host/match/agent_files.h"
#include "host/match/position_json.h"
#include "host/match/report_json.h"
#include "json/json_writer.h"
#include "platform/file.h"
#include "text/hex.h"

namespace {

// The multiplier applied after each byte in add_to_replay_hash; replay_hash_start in the header is
// the value the chain starts from.
constexpr uint64_t fnv_prime = 0x100000001b3ull;

void add_to_hash(ReplayWriter& replay, const std::string& text) {
    replay.hash = add_to_replay_hash(replay.hash, text);
}

// Appends '\n' to the caller's string in place, so the hash covers the line end exactly as it
// lands in the file. The hash is taken before the write, so a hashed line counts even when its
// write fails. Only the first failure's errno is kept, so a later error cannot hide the first
// cause.
void put_line(ReplayWriter& replay, std::string& line, bool hashed) {
    line += '\n';
    if (hashed) add_to_hash(replay, line);
    if (std::fwrite(line.data(), 1, line.size(), replay.file) == line.size()) return;
    if (!replay.failed) replay.failure = errno;
    replay.failed = true;
}

// One seat's entry in the header. Optional keys are left out rather than written empty, and the
// states and commands file names are derived from team.match_id by agent_file_name. The key
// "connected" is filled from team.registered.
void append_team_entry(std::string& out, int seat, const TeamReport& team) {
    JsonObject entry = begin_json_object(out);
    append_json_int(json_field(entry, "seat"), seat);
    append_json_string(json_field(entry, "agent"), team.agent);
    // Only when given, so that a replay without names reads as it always did.
    if (!team.label.empty()) append_json_string(json_field(entry, "label"), team.label);
    append_json_string(json_field(entry, "team_name"), team.team_name);
    append_json_strings(json_field(entry, "hero_names"), team.hero_names);
    append_json_string(json_field(entry, "contact"), team.contact);
    append_json_bool(json_field(entry, "connected"), team.registered);
    append_json_edition(json_field(entry, "edition"), team.checked_against);
    // Only for a seat started by hand, so that every other replay reads as it always did.
    if (team.attached) append_json_bool(json_field(entry, "attached"), true);
    // The agent's streams, beside the replay.
    append_json_string(json_field(entry, "states"),
                       agent_file_name(team.match_id, AgentFile::states));
    append_json_string(json_field(entry, "commands"),
                       agent_file_name(team.match_id, AgentFile::commands));
    end_json_object(entry);
}

// One hero in a tick line. It pairs the hero's state in world.heroes with the seat's command for
// that hero in world.commands, so the line shows the command played next to the state it produced.
// Status, readiness and the linked point are derived by hero_status, hero_ready and linked_point.
void append_hero(std::string& out, const World& world, int seat, int hero) {
    const HeroState& h = world.heroes[seat][hero];
    const CommandRecord& command = world.commands[seat];
    JsonObject entry = begin_json_object(out);
    append_json_point(json_field(entry, "pos"), h.pos);
    append_json_point(json_field(entry, "heading"), h.heading);
    append_json_bool(json_field(entry, "homebound"), h.homebound);
    append_json_int(json_field(entry, "status"), hero_status(h));
    append_json_int(json_field(entry, "ready"), hero_ready(h));
    append_json_int(json_field(entry, "order"), command.orders[hero]);
    append_json_point(json_field(entry, "target"), command.targets[hero]);
    append_json_ints(json_field(entry, "extras"), command.extras[hero]);
    append_json_point(json_field(entry, "linked"), linked_point(world, seat, hero));
    end_json_object(entry);
}

void append_event(std::string& out, const GameEvent& event) {
    JsonObject entry = begin_json_object(out);
    append_json_string(json_field(entry, "kind"), event_kind_name(event.kind));
    append_json_int(json_field(entry, "seat"), event.seat);
    // A negative hero or rival, or an empty detail, means none, and the key is then omitted, so
    // readers must treat these three keys as optional.
    if (event.hero >= 0) append_json_int(json_field(entry, "hero"), event.hero);
    if (event.rival >= 0) append_json_int(json_field(entry, "rival"), event.rival);
    if (!event.detail.empty()) append_json_string(json_field(entry, "detail"), event.detail);
    end_json_object(entry);
}

// The host's own finding, listed with the game's events.
void append_difference(std::string& out, const CommandDifference& difference) {
    JsonObject entry = begin_json_object(out);
    // Uses the fixed kind "differ" in the same events array as game events, so a reader tells them
    // apart by kind alone. No hero or rival key is ever written here.
    append_json_string(json_field(entry, "kind"), "differ");
    append_json_int(json_field(entry, "seat"), difference.seat);
    append_json_string(json_field(entry, "detail"), difference.detail);
    end_json_object(entry);
}

// The fault fields appear only when the outcome is not played. with_states_sent decides whether
// states_sent is written: write_replay_result builds this once without it for the hash and once
// with it for the file.
void append_result_team(std::string& out, int seat, const MatchReport& report,
                        bool with_states_sent) {
    const TeamReport& team = report.teams[seat];
    JsonObject entry = begin_json_object(out);
    append_json_int(json_field(entry, "seat"), seat);
    append_json_string(json_field(entry, "team_name"), team.team_name);
    append_json_string(json_field(entry, "outcome"), outcome_name(team.outcome));
    if (team.outcome != Outcome::played) {
        append_json_string(json_field(entry, "detail"), team.detail);
        append_json_int(json_field(entry, "fault_tick"), team.fault_tick);
        append_json_string(json_field(entry, "last_bytes"), team.last_bytes);
    }
    // Only when there are any: the replay of every game without one keeps its hash.
    if (team.differing_count > 0)
        append_json_int(json_field(entry, "differing_ticks"), team.differing_count);
    append_json_counts(json_field(entry, "counts"), report.counts[seat]);
    if (with_states_sent) append_json_int(json_field(entry, "states_sent"), team.states_sent);
    end_json_object(entry);
}

// Both the hashed and the written result line come from here, so the two differ only by the
// states_sent keys. Teams are listed by seat, from 0 up to seat_count - 1.
std::string result_line(const MatchReport& report, bool with_states_sent) {
    std::string line;
    JsonObject result = begin_json_object(line);
    append_json_string(json_field(result, "type"), "result");
    append_json_int(json_field(result, "ticks_played"), report.ticks_played);
    append_json_ints(json_field(result, "score"), report.score);
    append_json_winner(json_field(result, "winner"), report.winner);
    JsonArray teams = begin_json_array(json_field(result, "teams"));
    for (int seat = 0; seat < seat_count; ++seat)
        append_result_team(json_item(teams), seat, report, with_states_sent);
    end_json_array(teams);
    end_json_object(result);
    return line;
}

}  // namespace

// Resets the hash and the failure state even when the file cannot be made. When there is no file,
// failed is set and failure stays 0, because the reason goes out through error instead.
bool open_replay(ReplayWriter& replay, const std::string& path, std::string& error) {
    // Made anew: a link planted in the folder under this name is removed, never written through.
    replay.file = platform::create_fresh_file(path, error);
    replay.hash = replay_hash_start;
    replay.failed = replay.file == nullptr;
    replay.failure = 0;
    return !replay.failed;
}

void write_replay_header(ReplayWriter& replay, const World& world, const MatchSettings& settings,
                         const TeamReport (&teams)[seat_count]) {
    std::string line;
    JsonObject header = begin_json_object(line);
    append_json_string(json_field(header, "type"), "header");
    append_json_int(json_field(header, "format"), 1);
    append_json_string(json_field(header, "host_version"), host_version);
    append_json_uint(json_field(header, "seed"), settings.seed);
    append_json_int(json_field(header, "ticks"), settings.ticks);
    append_json_int(json_field(header, "turn_ms"), settings.turn_ms);
    append_json_number(json_field(header, "arena_radius"), rules::arena_radius);
    append_json_number(json_field(header, "obstacle_radius"), rules::obstacle_radius);
    append_json_number(json_field(header, "home_radius"), rules::home_radius);
    append_json_points(json_field(header, "obstacles"), world.obstacles);
    append_json_points(json_field(header, "homes"), world.homes);
    // One array of start points per seat, in seat order, so "start" is an array of arrays.
    JsonArray start = begin_json_array(json_field(header, "start"));
    for (int seat = 0; seat < seat_count; ++seat)
        append_json_points(json_item(start), world.start[seat]);
    end_json_array(start);
    append_json_points(json_field(header, "extra_points"), world.extra_points);
    JsonArray entries = begin_json_array(json_field(header, "teams"));
    for (int seat = 0; seat < seat_count; ++seat)
        append_team_entry(json_item(entries), seat, teams[seat]);
    end_json_array(entries);
    // A match from a recorded position: the world at its tick, whole, and where it came from.
    if (settings.start != nullptr)
        append_position_json(json_field(header, "from"), *settings.start);
    end_json_object(header);
    // Written unhashed, so nothing in the header enters the hash. That includes the seed, the
    // settings and any "from" position.
    put_line(replay, line, false);
}

// Builds a tick line without its line end; put_line adds it. The events array holds the game
// events first and then the host's differences, each group in the order given.
std::string replay_tick_line(const World& world, int32_t tick, const bool (&answered)[seat_count],
                             const std::vector<GameEvent>& events,
                             const std::vector<CommandDifference>& differences) {
    std::string line;
    JsonObject entry = begin_json_object(line);
    append_json_string(json_field(entry, "type"), "tick");
    append_json_int(json_field(entry, "tick"), tick);
    append_json_ints(json_field(entry, "score"), world.score);
    // True only when token_timer is exactly 0; any other value, including a negative one, writes
    // false.
    append_json_bool(json_field(entry, "token"), world.token_timer == 0);
    append_json_points(json_field(entry, "extra_points"), world.extra_points);
    JsonArray teams = begin_json_array(json_field(entry, "teams"));
    for (int seat = 0; seat < seat_count; ++seat) {
        JsonObject team = begin_json_object(json_item(teams));
        append_json_bool(json_field(team, "answered"), answered[seat]);
        JsonArray heroes = begin_json_array(json_field(team, "heroes"));
        for (int hero = 0; hero < hero_count; ++hero)
            append_hero(json_item(heroes), world, seat, hero);
        end_json_array(heroes);
        end_json_object(team);
    }
    end_json_array(teams);
    JsonArray listed = begin_json_array(json_field(entry, "events"));
    for (const GameEvent& event : events) append_event(json_item(listed), event);
    for (const CommandDifference& difference : differences)
        append_difference(json_item(listed), difference);
    end_json_array(listed);
    end_json_object(entry);
    return line;
}

void write_replay_tick(ReplayWriter& replay, const World& world, int32_t tick,
                       const bool (&answered)[seat_count], const std::vector<GameEvent>& events,
                       const std::vector<CommandDifference>& differences) {
    std::string line = replay_tick_line(world, tick, answered, events, differences);
    put_line(replay, line, true);
}

// Takes the line by value because put_line appends the line end to its argument.
void write_replay_unhashed(ReplayWriter& replay, std::string line) {
    put_line(replay, line, false);
}

// How many states a seat was sent depends on its pace and the machine's timing (a poll-paced
// seat may be sent a tick twice), so the hash covers the line as it reads without them.
void write_replay_result(ReplayWriter& replay, const MatchReport& report) {
    // Hashes the line without states_sent plus its '\n', the same bytes put_line would hash. The
    // stored hash therefore matches what a reader gets by feeding replay_result_line(report,
    // false) and '\n' into add_to_replay_hash.
    add_to_hash(replay, result_line(report, false) + '\n');
    std::string line = result_line(report, true);
    put_line(replay, line, false);
}

// Returns false for a writer that has no open file. A failed fclose counts like a failed write,
// keeping the first errno. The pointer is cleared, so a second call returns false without closing
// again.
bool close_replay(ReplayWriter& replay) {
    if (replay.file == nullptr) return false;
    if (std::fclose(replay.file) != 0) {
        if (!replay.failed) replay.failure = errno;
        replay.failed = true;
    }
    replay.file = nullptr;
    return !replay.failed;
}

std::string hash_text(uint64_t hash) {
    std::string text;
    // Emits the eight bytes through append_hex_byte from the most significant down: shift 56 takes
    // the top byte and shift 0 the lowest, so the text reads in the number's own order.
    for (int shift = 56; shift >= 0; shift -= 8) append_hex_byte(text, (hash >> shift) & 0xff);
    return text;
}

std::string replay_result_line(const MatchReport& report, bool with_states_sent) {
    return result_line(report, with_states_sent);
}

// For each byte, XORs it in and then multiplies by fnv_prime, with unsigned 64-bit wraparound.
// Taking the char as unsigned char keeps bytes above 0x7f from sign-extending into the high bits.
// Because each call continues from the hash it is given, feeding lines one at a time gives the
// same result as feeding their concatenation.
uint64_t add_to_replay_hash(uint64_t hash, std::string_view text) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= fnv_prime;
    }
    return hash;
}
