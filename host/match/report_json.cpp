/*
 * Writes the report parts that the replay and the printed summary share: a team's counts as one
 * flat object, the winner as a seat or null, and the checked edition's name or null.
 */
#include "host/match/report_json.h"

#include "json/json_writer.h"

void append_json_counts(std::string& out, const TeamCounts& c) {
    // The key order follows this table, game counts first and then behaviour counts, so both
    // writers emit identical text.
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
    JsonObject counts = begin_json_object(out);
    for (const auto& field : fields) append_json_int(json_field(counts, field.key), field.value);
    end_json_object(counts);
}

void append_json_winner(std::string& out, int winner) {
    // Any negative winner is written as null, not only -1.
    if (winner < 0) {
        append_json_null(out);
    } else {
        append_json_int(out, winner);
    }
}

void append_json_edition(std::string& out, const std::optional<Edition>& edition) {
    append_json_name_or_null(out, edition ? edition_name(*edition) : nullptr);
}
