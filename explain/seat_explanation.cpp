#include "explain/seat_explanation.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "explain/command_check.h"
#include "explain/explain_json.h"
#include "json/json_writer.h"

namespace {

// The most a tick adds to the seat line's list of differing ticks: "-2147483648,".
constexpr int64_t max_listed_tick_bytes = 12;

void append_seat_line(std::string& out, int32_t seat, Edition edition, const SeatCheck& check,
                      int32_t tree_cap, int32_t budget_mb) {
    out += "{\"type\":\"seat\",\"seat\":";
    append_json_int(out, seat);
    out += ",\"edition\":";
    append_json_string(out, edition_name(edition));
    out += ",\"checked\":";
    append_json_bool(out, check.checked);
    out += ",\"differing_ticks\":";
    append_json_ints(out, check.differing_ticks);
    if (tree_cap < page_tree_cap) {
        out += ",\"thinned\":{\"tree_cap\":";
        append_json_int(out, tree_cap);
        out += ",\"budget_mb\":";
        append_json_int(out, budget_mb);
        out += '}';
    }
    out += "}\n";
}

int64_t listed_tick_bytes(int32_t tick) {
    char text[16];
    return std::to_chars(text, text + sizeof text, tick).ptr - text + 1;
}

// One turn's line, its trees drawn with at most `cap` nodes each, or left out for 0.
void make_turn_line(std::string& line, int32_t seat, const WorldState& state,
                    const TurnExplanation& explanation, int32_t cap) {
    line.clear();
    line += "{\"type\":\"turn\",\"seat\":";
    append_json_int(line, seat);
    line += ",\"tick\":";
    append_json_int(line, state.tick);
    line += ',';
    const TreeDetail detail{cap > 0, false, cap};
    append_heroes_explanation(line, state, explanation, [&](int32_t) { return detail; });
    line += "}\n";
}

// The turn's line with as many tree nodes as keep it within `room` bytes; the cap it took, or
// -1 when it does not fit even with the trees left out.
int32_t make_fitting_turn_line(std::string& line, int32_t seat, const WorldState& state,
                               const TurnExplanation& explanation, int64_t room) {
    const auto fits = [&] { return static_cast<int64_t>(line.size()) <= room; };
    make_turn_line(line, seat, state, explanation, page_tree_cap);
    if (fits()) return page_tree_cap;
    const auto whole = static_cast<int64_t>(line.size());
    make_turn_line(line, seat, state, explanation, 0);
    if (!fits()) return -1;
    const auto bare = static_cast<int64_t>(line.size());
    // A tree's bytes grow about in step with its nodes: start from that share, then step down.
    int32_t cap = static_cast<int32_t>(page_tree_cap * (room - bare) / (whole - bare));
    for (cap = std::min(cap, page_tree_cap - 1); cap > 0; cap = cap * 3 / 4) {
        make_turn_line(line, seat, state, explanation, cap);
        if (fits()) return cap;
    }
    make_turn_line(line, seat, state, explanation, 0);
    return 0;
}

// What the first `records` records read have earned of the room: a twentieth of it ahead,
// shrinking as the records come, and an even share of the rest each. The few large turns of
// an ordinary match (a long search early on) are then not thinned before the small ones
// after them have left room, and a stream of large turns still ends with its share.
int64_t earned_bytes(const SeatRoom& room, int64_t records) {
    const double done =
        static_cast<double>(std::min(records, room.records)) / static_cast<double>(room.records);
    const auto bytes = static_cast<double>(room.bytes);
    const double ahead = bytes / 20;
    return static_cast<int64_t>(ahead + (bytes - ahead) * done);
}

std::string budget_text(int32_t budget_mb) {
    return "the page's budget of " + std::to_string(budget_mb) + " MB";
}

}  // namespace

bool explain_seat(int32_t seat, Edition edition, const SeatStreams& streams, const SeatRoom& room,
                  std::string& jsonl, SeatCheck& check, SeatReading& reading) {
    check = SeatCheck{};
    reading = SeatReading{};
    check.checked = streams.commands != nullptr;

    // The seat line goes first but is made last: its room is kept from the start, as long as
    // it can grow (thinned, and every tick listed as differing, the one after the last too).
    std::string seat_line;
    append_seat_line(seat_line, seat, edition, check, page_tree_cap - 1, room.budget_mb);
    int64_t seat_bytes = static_cast<int64_t>(seat_line.size()) + max_listed_tick_bytes;
    if (seat_bytes > room.bytes) {
        reading.dropped = true;
        reading.problem = budget_text(room.budget_mb) + " leaves no room for it";
        return false;
    }
    const size_t seat_at = jsonl.size();
    int64_t turn_bytes = 0;

    auto explanation = std::make_unique<TurnExplanation>();
    start_turn_explanation(*explanation);
    TurnMemory memory = fresh_turn_memory();
    CommandCheck sent_check = start_command_check(std::nullopt);
    WorldState state;
    CommandRecord command;
    std::string line;
    int32_t last_tick = -1;
    bool spent = false;
    for (;;) {
        if (reading.records_read == streams.records_to_read) {
            reading.held_more = std::fgetc(streams.states) != EOF;
            break;
        }
        const size_t got = std::fread(&state, 1, sizeof state, streams.states);
        if (got != sizeof state) {
            const std::string whole = std::to_string(reading.records_read);
            if (std::ferror(streams.states)) {
                reading.problem = streams.states_name + ": read error after " + whole +
                                  " records: " + std::strerror(errno);
            } else if (got != 0) {
                reading.problem = streams.states_name + ": trailing partial record of " +
                                  std::to_string(got) + " bytes after " + whole +
                                  " whole records (a record is " + std::to_string(sizeof state) +
                                  " bytes)";
            } else if (streams.counted_by_replay) {
                reading.problem = streams.states_name + ": the stream ends after " + whole +
                                  " of the " + std::to_string(streams.records_to_read) +
                                  " states the replay says were sent";
            }
            reading.dropped = !reading.problem.empty();
            break;
        }
        ++reading.records_read;
        if (!explain_turn(edition, state, memory, *explanation, command)) continue;

        const int64_t used = seat_bytes + turn_bytes + max_listed_tick_bytes;
        int32_t cap = make_fitting_turn_line(line, seat, state, *explanation,
                                             earned_bytes(room, reading.records_read) - used);
        // A turn that does not fit its share even without trees borrows from the turns to
        // come, without trees; once the seat's whole room is spent, the rest of the stream
        // goes unexplained.
        if (cap < 0) {
            make_turn_line(line, seat, state, *explanation, 0);
            if (static_cast<int64_t>(line.size()) <= room.bytes - used) cap = 0;
        }
        if (cap < 0) {
            spent = true;
            reading.dropped = true;
            reading.problem = budget_text(room.budget_mb) + " was spent at tick " +
                              std::to_string(state.tick) + ": the turns from there on are not " +
                              "explained";
            break;
        }
        reading.tree_cap = std::min(reading.tree_cap, cap);
        jsonl += line;
        turn_bytes += static_cast<int64_t>(line.size());

        ++check.answered;
        last_tick = state.tick;
        // The agent read each state before it answered: its next command, if it sent one,
        // answers this one. A command never received (the match ended first) is no
        // difference.
        expect_command(sent_check, state.tick, command);
        CommandRecord sent;
        int32_t tick = -1;
        if (check.checked && std::fread(&sent, sizeof sent, 1, streams.commands) == 1 &&
            !command_matches(sent_check, sent, tick)) {
            check.differing_ticks.push_back(tick);
            seat_bytes += listed_tick_bytes(tick);
        }
    }
    // More commands than answered states: the agent answered something its edition did not.
    CommandRecord extra;
    int32_t tick = -1;
    if (!spent && check.checked && std::fread(&extra, sizeof extra, 1, streams.commands) == 1 &&
        !command_matches(sent_check, extra, tick))
        check.differing_ticks.push_back(last_tick);
    seat_line.clear();
    append_seat_line(seat_line, seat, edition, check, reading.tree_cap, room.budget_mb);
    jsonl.insert(seat_at, seat_line);
    return true;
}
