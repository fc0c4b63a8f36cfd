#include "host/run/kept_files.h"

#include <filesystem>

#include "explain/replay_explanation.h"
#include "host/match/agent_files.h"
#include "platform/path.h"
#include "viewer/replay_html.h"

namespace fs = std::filesystem;

namespace {

bool has_difference(const MatchReport& report) {
    for (const TeamReport& team : report.teams) {
        if (team.differing_count > 0) return true;
    }
    return false;
}

// The page beside the replay, with the reasoning of the seats that ran our editions
// recomputed from their state streams, within the default page budget. A page that cannot be
// written, or whose explanations could not be made, is reported in the summary; the match
// still counts.
void write_page(const MatchSettings& settings, MatchReport& report, std::string& note) {
    std::string replay;
    DrawingsLeftOut left_out{};
    if (read_replay_for_page(report.replay_path, default_page_budget_mb, replay, report.html_error,
                             &left_out) != PageInput::read)
        return;
    std::string explanations;
    ReplaySeatReport seats[replay_seat_count];
    std::string problem;
    const ExplanationRoom room{room_for_explanations(default_page_budget_mb, replay.size()),
                               default_page_budget_mb};
    if ((settings.editions[0] || settings.editions[1]) &&
        !explain_replay(report.replay_path, settings.editions, room, explanations, seats, problem))
        note = "replay page written without its explanations: " + problem;
    const int64_t dropped = left_out.dropped[0] + left_out.dropped[1];
    if (dropped > 0) {
        note += (note.empty() ? "" : "\n") + std::string("replay page written without ") +
                std::to_string(dropped) + " of the agents' drawings, to keep it within " +
                std::to_string(default_page_budget_mb) + " MB";
    }
    const std::string html = platform::join_path(settings.out_dir, "replay.html");
    if (write_replay_html(replay, html, explanations, report.html_error)) report.html_path = html;
}

}  // namespace

// A command that differs from the agent's edition is a fault of the game as much as a
// misbehaviour is.
bool has_fault(const MatchReport& report) {
    for (const TeamReport& team : report.teams) {
        if (team.outcome != Outcome::played) return true;
    }
    return has_difference(report);
}

void keep_game_files(Keep keep, bool series, const MatchSettings& settings, MatchReport& report,
                     bool& kept, std::string& note) {
    const bool everything = !series || keep == Keep::all;
    kept = true;
    if (!everything && !has_fault(report) && keep == Keep::faults) {
        report.html_error = "not kept (--keep replays keeps it)";
        kept = false;
        return;
    }
    if (everything || keep == Keep::replays) {
        write_page(settings, report, note);
    } else {
        report.html_error = "not kept (--keep replays keeps it)";
    }
}

void remove_unkept_files(Keep keep, bool series, const MatchSettings& settings,
                         const MatchReport& report) {
    if (!series || keep == Keep::all) return;
    const bool fault = has_fault(report);
    std::error_code failed;
    if (!fault && keep == Keep::faults) {
        fs::remove_all(platform::path_from_utf8(settings.out_dir), failed);
        return;
    }
    // The commands that differ are what a difference is looked into with.
    const bool differs = has_difference(report);
    for (const TeamReport& team : report.teams) {
        const auto path = [&](AgentFile file) {
            return platform::path_from_utf8(agent_file_path(settings.out_dir, team.match_id, file));
        };
        if (!differs) fs::remove(path(AgentFile::commands), failed);
        if (fault) continue;
        fs::remove(path(AgentFile::states), failed);
        fs::remove(path(AgentFile::errors), failed);
    }
}
