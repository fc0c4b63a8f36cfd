/*
 * Builds the start of the line that write_json finishes: answered and tick always, and only when
 * answered the command's orders, targets and one extras array per hero. The object is left open
 * for write_json's explanation keys and its closing brace.
 */
#include "apps/decide/command_json.h"

#include "explain/point_json.h"
#include "json/json_writer.h"

void append_command_json(std::string& line, const WorldState& state, bool answered,
                         const CommandRecord& command) {
    JsonObject entry = begin_json_object(line);  // never ended here: the caller adds its keys
    append_json_bool(json_field(entry, "answered"), answered);
    append_json_int(json_field(entry, "tick"), state.tick);
    if (!answered) return;
    append_json_ints(json_field(entry, "orders"), command.orders);
    append_json_points(json_field(entry, "targets"), command.targets);
    JsonArray extras = begin_json_array(json_field(entry, "extras"));
    for (int i = 0; i < hero_count; ++i) append_json_ints(json_item(extras), command.extras[i]);
    end_json_array(extras);
}
