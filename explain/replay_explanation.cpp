#include "explain/replay_explanation.h"

#include <filesystem>
#include <fstream>

#include "json/json_reader.h"

namespace fs = std::filesystem;

namespace {

// The header is the first line; a line longer than this is no header of ours.
constexpr size_t max_header_bytes = 1 << 20;

bool read_header(const std::string& replay_path, JsonValue& header, std::string& error) {
    std::ifstream in(replay_path, std::ios::binary);
    if (!in) {
        error = "cannot open " + replay_path;
        return false;
    }
    std::string line;
    char c;
    while (line.size() <= max_header_bytes && in.get(c) && c != '\n') line += c;
    std::string problem;
    if (line.size() > max_header_bytes || !read_json(line, header, problem)) {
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

std::string text_of(const JsonValue* team, const char* key) {
    const JsonValue* value = team ? team->find(key) : nullptr;
    return value && value->kind == JsonValue::Kind::string ? value->text : std::string();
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
                    const std::optional<Edition> (&editions)[replay_seat_count], std::string& jsonl,
                    ReplaySeatReport (&seats)[replay_seat_count], std::string& error) {
    JsonValue header;
    if (!read_header(replay_path, header, error)) return false;
    const JsonValue& teams = *header.find("teams");
    const bool any_named = editions[0] || editions[1];
    const fs::path folder = fs::path(replay_path).parent_path();
    for (int32_t seat = 0; seat < replay_seat_count; ++seat) {
        ReplaySeatReport& report = seats[seat];
        report = ReplaySeatReport{};
        const JsonValue* team =
            static_cast<size_t>(seat) < teams.items.size() ? &teams.items[seat] : nullptr;
        if (any_named) {
            if (!editions[seat]) continue;
            report.edition = *editions[seat];
        } else if (!parse_edition(text_of(team, "edition").c_str(), report.edition)) {
            continue;
        }
        const std::string states = text_of(team, "states");
        const std::string commands = text_of(team, "commands");
        if (states.empty()) {
            report.note = "the replay names no state stream for this seat";
            continue;
        }
        if (!is_plain_file_name(states) || (!commands.empty() && !is_plain_file_name(commands))) {
            report.note = "the replay names a stream outside its own folder; not read";
            continue;
        }
        const std::string commands_path =
            commands.empty() ? std::string() : (folder / commands).string();
        std::string problem;
        report.explained = explain_seat(seat, report.edition, (folder / states).string(),
                                        commands_path, jsonl, report.check, problem);
        if (!report.explained) report.note = problem;
    }
    return true;
}
