#include "apps/decide/command_json.h"

#include <charconv>
#include <cmath>

namespace {

void write_number(std::FILE* out, double value) {
    if (!std::isfinite(value)) {
        std::fputs("null", out);
        return;
    }
    // Shortest text that reads back as the same double.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::fwrite(text, 1, static_cast<size_t>(result.ptr - text), out);
}

}  // namespace

void write_command_json(std::FILE* out, const WorldState& state, bool answered,
                        const CommandRecord& command) {
    std::fprintf(out, "{\"answered\":%s,\"tick\":%d", answered ? "true" : "false",
                 static_cast<int>(state.tick));
    if (answered) {
        std::fputs(",\"orders\":[", out);
        for (int i = 0; i < hero_count; ++i) {
            std::fprintf(out, "%s%d", i ? "," : "", static_cast<int>(command.orders[i]));
        }
        std::fputs("],\"targets\":[", out);
        for (int i = 0; i < hero_count; ++i) {
            std::fputs(i ? ",[" : "[", out);
            write_number(out, command.targets[i].x);
            std::fputc(',', out);
            write_number(out, command.targets[i].y);
            std::fputc(']', out);
        }
        std::fputs("],\"extras\":[", out);
        for (int i = 0; i < hero_count; ++i) {
            std::fputs(i ? ",[" : "[", out);
            for (int slot = 0; slot < extras_per_hero; ++slot) {
                std::fprintf(out, "%s%d", slot ? "," : "",
                             static_cast<int>(command.extras[i][slot]));
            }
            std::fputc(']', out);
        }
        std::fputc(']', out);
    }
    std::fputs("}\n", out);
}
