#include "host/match/replay_writer.h"

#include "json/json_writer.h"

namespace {

constexpr uint64_t fnv_offset = 0xcbf29ce484222325ull;
constexpr uint64_t fnv_prime = 0x100000001b3ull;

void put_line(ReplayWriter& replay, std::string& line, bool hashed) {
    line += '\n';
    if (hashed) {
        for (const char c : line) {
            replay.hash ^= static_cast<unsigned char>(c);
            replay.hash *= fnv_prime;
        }
    }
    if (std::fwrite(line.data(), 1, line.size(), replay.file) != line.size()) replay.failed = true;
}

void append_team_entry(std::string& out, int seat, const TeamReport& team) {
    out += "{\"seat\":";
    append_json_int(out, seat);
    out += ',';
    append_json_key(out, "agent");
    append_json_string(out, team.agent);
    out += ',';
    append_json_key(out, "team_name");
    append_json_string(out, team.team_name);
    out += ',';
    append_json_key(out, "hero_names");
    out += '[';
    for (int i = 0; i < hero_count; ++i) {
        if (i > 0) out += ',';
        append_json_string(out, team.hero_names[i]);
    }
    out += "],";
    append_json_key(out, "contact");
    append_json_string(out, team.contact);
    out += ',';
    append_json_key(out, "connected");
    append_json_bool(out, team.registered);
    out += ',';
    append_json_key(out, "edition");
    if (team.checked_against) {
        append_json_string(out, edition_name(*team.checked_against));
    } else {
        out += "null";
    }
    // The agent's streams, beside the replay.
    out += ',';
    append_json_key(out, "states");
    append_json_string(out, team.match_id + ".states");
    out += ',';
    append_json_key(out, "commands");
    append_json_string(out, team.match_id + ".commands");
    out += '}';
}

void append_hero(std::string& out, const World& world, int seat, int hero) {
    const HeroState& h = world.heroes[seat][hero];
    const CommandRecord& command = world.commands[seat];
    out += "{\"pos\":";
    append_json_point(out, h.pos);
    out += ",\"heading\":";
    append_json_point(out, h.heading);
    out += ",\"homebound\":";
    append_json_bool(out, h.homebound);
    out += ",\"status\":";
    append_json_int(out, hero_status(h));
    out += ",\"ready\":";
    append_json_int(out, hero_ready(h));
    out += ",\"order\":";
    append_json_int(out, command.orders[hero]);
    out += ",\"target\":";
    append_json_point(out, command.targets[hero]);
    out += ",\"extras\":";
    append_json_ints(out, command.extras[hero]);
    out += ",\"linked\":";
    append_json_point(out, linked_point(world, seat, hero));
    out += '}';
}

void append_event(std::string& out, const GameEvent& event) {
    out += "{\"kind\":";
    append_json_string(out, event_kind_name(event.kind));
    out += ",\"seat\":";
    append_json_int(out, event.seat);
    if (event.hero >= 0) {
        out += ",\"hero\":";
        append_json_int(out, event.hero);
    }
    if (event.rival >= 0) {
        out += ",\"rival\":";
        append_json_int(out, event.rival);
    }
    if (!event.detail.empty()) {
        out += ",\"detail\":";
        append_json_string(out, event.detail);
    }
    out += '}';
}

}  // namespace

void append_json_counts(std::string& out, const TeamCounts& c) {
    const struct {
        const char* key;
        int32_t value;
    } fields[] = {{"pickups", c.game.pickups},
                  {"deliveries", c.game.deliveries},
                  {"tags", c.game.tags},
                  {"strikes", c.game.strikes},
                  {"skills", c.game.skills},
                  {"holds", c.behaviour.holds},
                  {"misses", c.behaviour.misses},
                  {"detours", c.behaviour.detours},
                  {"intercepts", c.behaviour.intercepts}};
    out += '{';
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out += ',';
        first = false;
        append_json_key(out, field.key);
        append_json_int(out, field.value);
    }
    out += '}';
}

namespace {

void append_winner(std::string& out, int winner) {
    if (winner < 0) {
        out += "null";
    } else {
        append_json_int(out, winner);
    }
}

}  // namespace

bool open_replay(ReplayWriter& replay, const std::string& path) {
    replay.file = std::fopen(path.c_str(), "wb");
    replay.hash = fnv_offset;
    replay.failed = replay.file == nullptr;
    return !replay.failed;
}

void write_replay_header(ReplayWriter& replay, const World& world, const MatchSettings& settings,
                         const TeamReport (&teams)[seat_count]) {
    std::string line = "{\"type\":\"header\",\"format\":1,\"host_version\":";
    append_json_string(line, host_version);
    line += ",\"seed\":";
    line += std::to_string(settings.seed);
    line += ",\"ticks\":";
    append_json_int(line, settings.ticks);
    line += ",\"turn_ms\":";
    append_json_int(line, settings.turn_ms);
    line += ",\"arena_radius\":";
    append_json_number(line, rules::arena_radius);
    line += ",\"obstacle_radius\":";
    append_json_number(line, rules::obstacle_radius);
    line += ",\"home_radius\":";
    append_json_number(line, rules::home_radius);
    line += ",\"obstacles\":";
    append_json_points(line, world.obstacles);
    line += ",\"homes\":";
    append_json_points(line, world.homes);
    line += ",\"start\":[";
    for (int seat = 0; seat < seat_count; ++seat) {
        if (seat > 0) line += ',';
        append_json_points(line, world.start[seat]);
    }
    line += "],\"extra_points\":";
    append_json_points(line, world.extra_points);
    line += ",\"teams\":[";
    for (int seat = 0; seat < seat_count; ++seat) {
        if (seat > 0) line += ',';
        append_team_entry(line, seat, teams[seat]);
    }
    line += "]}";
    put_line(replay, line, false);
}

void write_replay_tick(ReplayWriter& replay, const World& world, int32_t tick,
                       const bool (&answered)[seat_count], const std::vector<GameEvent>& events,
                       const std::vector<CommandDifference>& differences) {
    std::string line = "{\"type\":\"tick\",\"tick\":";
    append_json_int(line, tick);
    line += ",\"score\":[";
    append_json_int(line, world.score[0]);
    line += ',';
    append_json_int(line, world.score[1]);
    line += "],\"token\":";
    append_json_bool(line, world.token_timer == 0);
    line += ",\"extra_points\":";
    append_json_points(line, world.extra_points);
    line += ",\"teams\":[";
    for (int seat = 0; seat < seat_count; ++seat) {
        if (seat > 0) line += ',';
        line += "{\"answered\":";
        append_json_bool(line, answered[seat]);
        line += ",\"heroes\":[";
        for (int hero = 0; hero < hero_count; ++hero) {
            if (hero > 0) line += ',';
            append_hero(line, world, seat, hero);
        }
        line += "]}";
    }
    line += "],\"events\":[";
    for (size_t i = 0; i < events.size(); ++i) {
        if (i > 0) line += ',';
        append_event(line, events[i]);
    }
    for (size_t i = 0; i < differences.size(); ++i) {
        if (i > 0 || !events.empty()) line += ',';
        line += "{\"kind\":\"differ\",\"seat\":";
        append_json_int(line, differences[i].seat);
        line += ",\"detail\":";
        append_json_string(line, differences[i].detail);
        line += '}';
    }
    line += "]}";
    put_line(replay, line, true);
}

void write_replay_result(ReplayWriter& replay, const MatchReport& report) {
    std::string line = "{\"type\":\"result\",\"ticks_played\":";
    append_json_int(line, report.ticks_played);
    line += ",\"score\":[";
    append_json_int(line, report.score[0]);
    line += ',';
    append_json_int(line, report.score[1]);
    line += "],\"winner\":";
    append_winner(line, report.winner);
    line += ",\"teams\":[";
    for (int seat = 0; seat < seat_count; ++seat) {
        const TeamReport& team = report.teams[seat];
        if (seat > 0) line += ',';
        line += "{\"seat\":";
        append_json_int(line, seat);
        line += ",\"team_name\":";
        append_json_string(line, team.team_name);
        line += ",\"outcome\":";
        append_json_string(line, outcome_name(team.outcome));
        if (team.outcome != Outcome::played) {
            line += ",\"detail\":";
            append_json_string(line, team.detail);
            line += ",\"fault_tick\":";
            append_json_int(line, team.fault_tick);
            line += ",\"last_bytes\":";
            append_json_string(line, team.last_bytes);
        }
        // Only when there are any: the replay of every game without one keeps its hash.
        if (team.differing_count > 0) {
            line += ",\"differing_ticks\":";
            append_json_int(line, team.differing_count);
        }
        line += ",\"counts\":";
        append_json_counts(line, report.counts[seat]);
        line += '}';
    }
    line += "]}";
    put_line(replay, line, true);
}

bool close_replay(ReplayWriter& replay) {
    if (replay.file == nullptr) return false;
    if (std::fclose(replay.file) != 0) replay.failed = true;
    replay.file = nullptr;
    return !replay.failed;
}

std::string hash_text(uint64_t hash) {
    std::string text;
    for (int shift = 56; shift >= 0; shift -= 8) append_hex_byte(text, (hash >> shift) & 0xff);
    return text;
}
