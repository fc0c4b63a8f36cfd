#include "apps/decide/command_json.h"

#include "json/json_writer.h"

void append_command_json(std::string& line, const WorldState& state, bool answered,
                         const CommandRecord& command) {
    line += "{\"answered\":";
    append_json_bool(line, answered);
    line += ",\"tick\":";
    append_json_int(line, state.tick);
    if (answered) {
        line += ",\"orders\":[";
        for (int i = 0; i < hero_count; ++i) {
            if (i > 0) line += ',';
            append_json_int(line, command.orders[i]);
        }
        line += "],\"targets\":[";
        for (int i = 0; i < hero_count; ++i) {
            if (i > 0) line += ',';
            append_json_point(line, command.targets[i]);
        }
        line += "],\"extras\":[";
        for (int i = 0; i < hero_count; ++i) {
            line += i > 0 ? ",[" : "[";
            for (int slot = 0; slot < extras_per_hero; ++slot) {
                if (slot > 0) line += ',';
                append_json_int(line, command.extras[i][slot]);
            }
            line += ']';
        }
        line += ']';
    }
}
