/*
 * Writes a recorded match position as the JSON value of a replay header's "from" field, and reads
 * one back into a World and the seats' behaviour counts. append_position_json writes the score,
 * token timer, extra velocity, each seat's heroes, the commands in force and the counts.
 * read_position_json takes the same fields, each checked against a range from the game rules. It
 * stops at the first bad field and names it in problem through refuse. The trail goes out
 * unrolled, oldest first, so the reader can set the ring's head to 0.
 */
#include "host/match/position_json.h"

#include "explain/point_json.h"
#include "host/match/replay_values.h"
#include "host/match/replay_writer.h"
#include "host/match/report_json.h"
#include "json/json_writer.h"

namespace {

// Oldest first: the first is the hero's linked point.
void append_trail(std::string& out, const World& world, const HeroState& hero) {
    // The ring of past positions is unrolled from history_head: with a lag of 4 and a head of 2,
    // indices 2, 3, 0, 1 go out in that order, so a reader needs no head.
    Vec2 trail[rules::trail_lag];
    for (int k = 0; k < rules::trail_lag; ++k)
        trail[k] = hero.history[(world.history_head + k) % rules::trail_lag];
    append_json_points(out, trail);
}

// The world is needed only for the head of the trail's ring.
void append_hero_state(std::string& out, const World& world, const HeroState& hero) {
    JsonObject entry = begin_json_object(out);
    append_json_point(json_field(entry, "heading"), hero.heading);
    append_json_bool(json_field(entry, "homebound"), hero.homebound);
    append_json_int(json_field(entry, "recovering"), hero.recovering);
    append_json_int(json_field(entry, "rooted"), hero.rooted);
    append_json_int(json_field(entry, "charge"), hero.charge);
    append_trail(json_field(entry, "trail"), world, hero);
    end_json_object(entry);
}

// extras holds one int array per hero, nested in an outer array.
void append_command(std::string& out, const CommandRecord& command) {
    JsonObject entry = begin_json_object(out);
    append_json_ints(json_field(entry, "orders"), command.orders);
    append_json_points(json_field(entry, "targets"), command.targets);
    JsonArray extras = begin_json_array(json_field(entry, "extras"));
    for (const auto& slots : command.extras) append_json_ints(json_item(extras), slots);
    end_json_array(extras);
    end_json_object(entry);
}

// With field "tick" the message is: the header's "from" has a bad tick. Returning false lets a
// reader set the message and fail in one statement.
bool refuse(std::string& problem, const std::string& field) {
    problem = "the header's \"from\" has a bad " + field;
    return false;
}

// A null entry, or any missing or out-of-range field, fails the hero. Each timer may run from 0 up
// to its full duration in the rules. The trail fills history oldest first, which matches the
// history_head of 0 that the caller sets.
bool read_hero_state(const JsonValue* entry, HeroState& hero) {
    if (entry == nullptr) return false;
    return read_point(entry->find("heading"), false, hero.heading) &&
           read_flag(entry->find("homebound"), hero.homebound) &&
           read_int32(entry->find("recovering"), 0, rules::striker_recovery_ticks,
                      hero.recovering) &&
           read_int32(entry->find("rooted"), 0, rules::skill_root_ticks, hero.rooted) &&
           read_int32(entry->find("charge"), 0, rules::skill_charge_ticks, hero.charge) &&
           read_points(entry->find("trail"), false, hero.history);
}

bool read_command(const JsonValue* entry, CommandRecord& command) {
    if (entry == nullptr) return false;
    // Starts from the stand-still values, not from whatever world.commands held before.
    command = stand_still_command();
    if (!read_int32s(entry->find("orders"), command.orders) ||
        !read_points(entry->find("targets"), true, command.targets))
        return false;
    const JsonValue* extras = entry->find("extras");
    for (int hero = 0; hero < hero_count; ++hero) {
        // Each hero's list is taken at its own index among hero_count items in extras.
        if (!read_int32s(array_item(extras, hero, hero_count), command.extras[hero])) return false;
    }
    return true;
}

bool read_counts(const JsonValue* entry, GameCounts& game, BehaviourCounts& behaviour) {
    if (entry == nullptr) return false;
    // Each key is bound by reference to the count it fills, so one loop reads game counts and
    // behaviour counts from the same object.
    const struct {
        const char* key;
        int32_t& value;
    } fields[] = {{"pickups", game.pickups},
                  {"deliveries", game.deliveries},
                  {"tags", game.tags},
                  {"strikes", game.strikes},
                  {"skills", game.skills},
                  {"holds", behaviour.holds},
                  {"misses", behaviour.misses},
                  {"detours", behaviour.detours},
                  {"intercepts", behaviour.intercepts}};
    for (const auto& field : fields) {
        // Every count must be non-negative. The first bad key fails the whole object.
        if (!read_int32(entry->find(field.key), 0, INT32_MAX, field.value)) return false;
    }
    return true;
}

}  // namespace

void append_position_json(std::string& out, const ReplayPosition& position) {
    const World& world = position.world;
    JsonObject from = begin_json_object(out);
    append_json_string(json_field(from, "replay"), position.replay);
    // The source replay and its hash are written for a reader of the header. read_position_json
    // reads only the world's fields.
    append_json_string(json_field(from, "replay_hash"), hash_text(position.replay_hash));
    append_json_int(json_field(from, "tick"), position.tick);
    append_json_ints(json_field(from, "score"), world.score);
    append_json_int(json_field(from, "token_timer"), world.token_timer);
    append_json_points(json_field(from, "extra_velocity"), world.extra_velocity);
    JsonArray teams = begin_json_array(json_field(from, "heroes"));
    for (const auto& team : world.heroes) {
        JsonArray heroes = begin_json_array(json_item(teams));
        for (const HeroState& hero : team) append_hero_state(json_item(heroes), world, hero);
        end_json_array(heroes);
    }
    end_json_array(teams);
    JsonArray commands = begin_json_array(json_field(from, "commands"));
    for (const CommandRecord& command : world.commands)
        append_command(json_item(commands), command);
    end_json_array(commands);
    JsonArray counts = begin_json_array(json_field(from, "counts"));
    for (int seat = 0; seat < seat_count; ++seat)
        append_json_counts(json_item(counts),
                           TeamCounts{world.counts[seat], position.behaviour[seat]});
    end_json_array(counts);
    end_json_object(from);
}

bool read_position_json(const JsonValue& from, World& world,
                        BehaviourCounts (&behaviour)[seat_count], std::string& problem) {
    // Fields are checked in a fixed order, returning at the first bad one. The world and behaviour
    // may already hold the values read before it.
    if (from.kind != JsonValue::Kind::object) return refuse(problem, "value");
    if (!read_int32(from.find("tick"), 0, INT32_MAX, world.tick)) return refuse(problem, "tick");
    // read_int32s takes no range, so the sign of each score is checked here.
    if (!read_int32s(from.find("score"), world.score) || world.score[0] < 0 || world.score[1] < 0)
        return refuse(problem, "score");
    if (!read_int32(from.find("token_timer"), 0, rules::token_respawn_ticks, world.token_timer))
        return refuse(problem, "token_timer");
    if (!read_points(from.find("extra_velocity"), false, world.extra_velocity))
        return refuse(problem, "extra_velocity");
    const JsonValue* heroes = from.find("heroes");
    const JsonValue* commands = from.find("commands");
    const JsonValue* counts = from.find("counts");
    // The trail was written unrolled, oldest first, so the ring starts at index 0.
    world.history_head = 0;
    for (int seat = 0; seat < seat_count; ++seat) {
        const JsonValue* team = array_item(heroes, seat, seat_count);
        for (int hero = 0; hero < hero_count; ++hero) {
            if (!read_hero_state(array_item(team, hero, hero_count), world.heroes[seat][hero]))
                return refuse(problem,
                              "hero " + std::to_string(hero) + " of seat " + std::to_string(seat));
        }
        if (!read_command(array_item(commands, seat, seat_count), world.commands[seat]))
            return refuse(problem, "command of seat " + std::to_string(seat));
        if (!read_counts(array_item(counts, seat, seat_count), world.counts[seat], behaviour[seat]))
            return refuse(problem, "counts of seat " + std::to_string(seat));
    }
    // All seats' heroes, commands and counts were read. The position's tick is now world.tick.
    return true;
}
