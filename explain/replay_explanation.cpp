#include "explain/replay_explanation.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "json/json_reader.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// The header is the first line and the result the last; a line longer than this is neither.
constexpr long max_line_bytes = 1 << 20;

struct File {
    std::FILE* f = nullptr;
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (f) std::fclose(f);
    }
};

bool read_header(std::FILE* replay, const std::string& replay_path, JsonValue& header,
                 std::string& error) {
    std::string line;
    int c;
    while (line.size() <= max_line_bytes && (c = std::fgetc(replay)) != EOF && c != '\n')
        line += static_cast<char>(c);
    std::string problem;
    if (line.size() > max_line_bytes || !read_json(line, header, problem)) {
        error = replay_path + ": the first line is not a replay header" +
                (problem.empty() ? "" : " (" + problem + ")");
        return false;
    }
    const JsonValue* type = header.find("type");
    const JsonValue* teams = header.find("teams");
    if (!type || type->text != "header" || !teams || teams->kind != JsonValue::Kind::array) {
        error = replay_path + ": the first line is not a replay header";
        return false;
    }
    return true;
}

// The file's last line, without its line end; empty when there is none within reach.
std::string read_last_line(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return {};
    const long end = std::ftell(file);
    if (end <= 0) return {};
    const long from = end > max_line_bytes + 1 ? end - (max_line_bytes + 1) : 0;
    if (std::fseek(file, from, SEEK_SET) != 0) return {};
    std::string tail(static_cast<size_t>(end - from), '\0');
    tail.resize(std::fread(tail.data(), 1, tail.size(), file));
    if (!tail.empty() && tail.back() == '\n') tail.pop_back();
    const size_t line_at = tail.rfind('\n');
    if (line_at == std::string::npos) return from == 0 ? tail : std::string();
    return tail.substr(line_at + 1);
}

// Per seat, the state records the result line says the host sent it; -1 where it says
// nothing (a replay from before it did, or one whose match did not finish).
void read_states_sent(std::FILE* replay, int64_t (&sent)[replay_seat_count]) {
    std::fill(std::begin(sent), std::end(sent), -1);
    JsonValue result;
    std::string problem;
    if (!read_json(read_last_line(replay), result, problem)) return;
    const JsonValue* type = result.find("type");
    const JsonValue* teams = result.find("teams");
    if (!type || type->text != "result" || !teams || teams->kind != JsonValue::Kind::array) return;
    for (size_t seat = 0; seat < replay_seat_count && seat < teams->items.size(); ++seat) {
        const JsonValue* count = teams->items[seat].find("states_sent");
        if (!count || count->kind != JsonValue::Kind::number) continue;
        int64_t value = -1;
        const char* end = count->text.data() + count->text.size();
        const auto parsed = std::from_chars(count->text.data(), end, value);
        if (parsed.ec == std::errc() && parsed.ptr == end && value >= 0) sent[seat] = value;
    }
}

// The records the stream holds as it stands, a partial one at its end counted; for a file
// too long to measure, the most that can be measured.
int64_t records_in(std::FILE* stream) {
    constexpr int64_t record = sizeof(WorldState);
    long end = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0) end = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    if (end < 0) return std::numeric_limits<long>::max() / record + 1;
    return (end + record - 1) / record;
}

std::string text_of(const JsonValue* team, const char* key) {
    const JsonValue* value = team ? team->find(key) : nullptr;
    return value && value->kind == JsonValue::Kind::string ? value->text : std::string();
}

// A seat's streams, open, and the records that earn its share of the room.
struct OpenSeat {
    File states;
    File commands;
    SeatStreams streams{};
    int64_t share_records = 0;
};

// Opens the streams the header names for a seat, inside the replay's folder only; false with
// the reason in the report's note when the state stream cannot be read.
bool open_seat(const std::string& folder, const JsonValue* team, int64_t sent, OpenSeat& seat,
               ReplaySeatReport& report) {
    const std::string states = text_of(team, "states");
    const std::string commands = text_of(team, "commands");
    if (states.empty()) {
        report.note = "the replay names no state stream for this seat";
        return false;
    }
    if (!is_plain_file_name(states) || (!commands.empty() && !is_plain_file_name(commands))) {
        report.note = "the replay names a stream outside its own folder; not read";
        return false;
    }
    std::string problem;
    seat.states.f = platform::open_regular_file_in(folder, states, problem);
    if (!seat.states.f) {
        report.note = "state stream not read: " + problem;
        return false;
    }
    if (commands.empty()) {
        report.commands_note = "the replay names no command stream";
    } else {
        seat.commands.f = platform::open_regular_file_in(folder, commands, problem);
        if (!seat.commands.f) report.commands_note = "command stream not read: " + problem;
    }
    const int64_t held = records_in(seat.states.f);
    seat.streams = SeatStreams{seat.states.f, seat.commands.f, platform::join_path(folder, states),
                               sent >= 0 ? sent : held, sent >= 0};
    seat.share_records = std::min(seat.streams.records_to_read, held);
    return true;
}

}  // namespace

bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

bool explain_replay(const std::string& replay_path,
                    const std::optional<Edition> (&editions)[replay_seat_count],
                    const ExplanationRoom& room, std::string& jsonl,
                    ReplaySeatReport (&seats)[replay_seat_count], std::string& error) {
    File replay;
    replay.f = platform::open_regular_file(replay_path, error);
    if (!replay.f) return false;
    JsonValue header;
    if (!read_header(replay.f, replay_path, header, error)) return false;
    int64_t sent[replay_seat_count];
    read_states_sent(replay.f, sent);

    const JsonValue& teams = *header.find("teams");
    const bool any_named = editions[0] || editions[1];
    const std::string folder =
        platform::path_to_utf8(platform::path_from_utf8(replay_path).parent_path());
    OpenSeat open[replay_seat_count];
    bool opened[replay_seat_count] = {};
    double all_records = 0;
    for (int32_t seat = 0; seat < replay_seat_count; ++seat) {
        ReplaySeatReport& report = seats[seat];
        report = ReplaySeatReport{};
        report.states_sent = sent[seat];
        const JsonValue* team =
            static_cast<size_t>(seat) < teams.items.size() ? &teams.items[seat] : nullptr;
        if (any_named) {
            if (!editions[seat]) continue;
            report.edition = *editions[seat];
        } else if (!parse_edition(text_of(team, "edition").c_str(), report.edition)) {
            continue;
        }
        opened[seat] = open_seat(folder, team, sent[seat], open[seat], report);
        if (opened[seat]) all_records += static_cast<double>(open[seat].share_records) + 1;
    }
    // Each seat's share of the room in proportion to the records it reads, so that every
    // turn of the match earns the same; what a seat leaves goes to the seat after it.
    const size_t start = jsonl.size();
    for (int32_t seat = 0; seat < replay_seat_count; ++seat) {
        if (!opened[seat]) continue;
        ReplaySeatReport& report = seats[seat];
        const double share = static_cast<double>(open[seat].share_records) + 1;
        const auto room_left =
            static_cast<double>(room.bytes - static_cast<int64_t>(jsonl.size() - start));
        const SeatRoom seat_room{static_cast<int64_t>(room_left * share / all_records),
                                 std::max<int64_t>(open[seat].share_records, 1), room.budget_mb};
        all_records -= share;
        report.explained = explain_seat(seat, report.edition, open[seat].streams, seat_room, jsonl,
                                        report.check, report.reading);
        if (!report.explained) report.note = report.reading.problem;
    }
    return true;
}
