#include "explain/seat_explanation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "explain/command_check.h"
#include "explain/explain_json.h"
#include "json/json_writer.h"

namespace {

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

void append_seat_line(std::string& out, int32_t seat, Edition edition, const SeatCheck& check) {
    out += "{\"type\":\"seat\",\"seat\":";
    append_json_int(out, seat);
    out += ",\"edition\":";
    append_json_string(out, edition_name(edition));
    out += ",\"checked\":";
    append_json_bool(out, check.checked);
    out += ",\"differing_ticks\":";
    append_json_ints(out, check.differing_ticks);
    out += "}\n";
}

}  // namespace

bool explain_seat(int32_t seat, Edition edition, const std::string& states_path,
                  const std::string& commands_path, std::string& jsonl, SeatCheck& check,
                  std::string& error) {
    File states{std::fopen(states_path.c_str(), "rb")};
    if (!states.f) {
        error = "cannot open " + states_path + ": " + std::strerror(errno);
        return false;
    }
    File commands{std::fopen(commands_path.c_str(), "rb")};
    check = SeatCheck{};
    check.checked = commands.f != nullptr;

    auto explanation = std::make_unique<TurnExplanation>();
    start_turn_explanation(*explanation);
    TurnMemory memory = fresh_turn_memory();
    CommandCheck sent_check = start_command_check(std::nullopt);
    WorldState state;
    CommandRecord command;
    std::string turns;
    int32_t last_tick = -1;
    for (;;) {
        const size_t got = std::fread(&state, 1, sizeof state, states.f);
        if (got != sizeof state) {
            if (std::ferror(states.f) || got != 0) {
                error = states_path + ": " +
                        (got != 0 ? "ends in a partial record" : std::strerror(errno));
                return false;
            }
            break;
        }
        if (!explain_turn(edition, state, memory, *explanation, command)) continue;
        ++check.answered;
        last_tick = state.tick;
        // The agent read each state before it answered: its next command, if it sent one,
        // answers this one. A command never received (the match ended first) is no
        // difference.
        expect_command(sent_check, state.tick, command);
        CommandRecord sent;
        int32_t tick = -1;
        if (check.checked && std::fread(&sent, sizeof sent, 1, commands.f) == 1 &&
            !command_matches(sent_check, sent, tick))
            check.differing_ticks.push_back(tick);

        turns += "{\"type\":\"turn\",\"seat\":";
        append_json_int(turns, seat);
        turns += ",\"tick\":";
        append_json_int(turns, state.tick);
        turns += ',';
        append_heroes_explanation(turns, state, *explanation, [](int32_t) {
            return TreeDetail{true, false, page_tree_cap};
        });
        turns += "}\n";
    }
    // More commands than answered states: the agent answered something its edition did not.
    CommandRecord extra;
    int32_t tick = -1;
    if (check.checked && std::fread(&extra, sizeof extra, 1, commands.f) == 1 &&
        !command_matches(sent_check, extra, tick))
        check.differing_ticks.push_back(last_tick);
    append_seat_line(jsonl, seat, edition, check);
    jsonl += turns;
    return true;
}
