#include "apps/decide/command_json.h"

#include "json/json_writer.h"

void append_command_json(std::string& line, const WorldState& state, bool answered,
                         const CommandRecord& command) {
    line += "{\"answered\":";
    append_json_bool(line, answered);
    line += ",\"tick\":";
    append_json_int(line, state.tick);
    if (answered) {
        line += ",\"orders\":";
        append_json_ints(line, command.orders);
        line += ",\"targets\":";
        append_json_points(line, command.targets);
        line += ",\"extras\":[";
        for (int i = 0; i < hero_count; ++i) {
            if (i > 0) line += ',';
            append_json_ints(line, command.extras[i]);
        }
        line += ']';
    }
}
