#include "host/run/play_event.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/event/event_plan.h"
#include "host/event/event_tables.h"
#include "host/event/pairing_tables.h"
#include "host/match/kept_sandboxes.h"
#include "host/match/match_runner.h"
#include "host/match/summary.h"
#include "host/results/results_file.h"
#include "host/results/tally.h"
#include "host/run/kept_files.h"
#include "host/run/progress_lines.h"
#include "host/run/tally_command.h"
#include "host/run/unrecorded_games.h"
#include "platform/path.h"
#include "text/terminal_text.h"
#include "viewer/tournament_html.h"

namespace fs = std::filesystem;

volatile std::sig_atomic_t run_finish_requested = 0;

namespace {

// A run in play, shared by the workers that play its games; everything but the settings and
// the plan is guarded by `lock`.
struct Run {
    const RunSettings& settings;
    bool series;  // more than one game: a results file and a line per game
    std::string results_path;
    const SprtSettings* sprt;
    std::vector<EventPairing> pairings;
    int64_t planned = 0;             // games in the whole plan
    std::vector<int64_t> to_play{};  // the plan's games the results do not hold yet, in order
    std::mutex lock{};
    size_t next = 0;    // the next of to_play to start
    int under_way = 0;  // games started and not yet recorded
    std::atomic<int> workers_running{0};
    bool no_more = false;  // the test has its answer, or the host failed
    bool failed = false;
    std::vector<std::pair<int64_t, MatchReport>> reports{};  // by game, in the order they ended
    Tally tally{};              // the results file as read, and every game finished since
    int64_t results_lines = 0;  // the results file's lines: the next game's line follows
    int64_t finished = 0;       // games this run played to their end
    SprtView sprt_view{sprt};   // where the test stopped, once it has
    // Kept pages by pairing, relative to the run's folder, with their games' places in the plan.
    std::vector<std::vector<std::pair<int64_t, std::string>>> replays{};
    std::vector<UnrecordedGame> unrecorded{};  // games that ended without their line
};

// A game of the plan as it is played: its pairing's agents in their seats, its seed, its own
// folder.
struct PlannedGame {
    MatchSettings settings;
    int agent0_seat;  // the seat of the pairing's first agent
    bool paired;
};

// A game from a book's position (or --from's) in place of a seed's: that replay's map and
// world, played for the run's ticks from there, or to where the replay was to end.
void start_at_position(MatchSettings& settings, const RunSettings& run, int32_t deal) {
    const ReplayPosition& position = run.positions[static_cast<size_t>(deal)];
    settings.start = &position;
    settings.seed = position.world.seed;
    settings.ticks =
        run.position_ticks > 0 ? position.tick + run.position_ticks : position.replay_ticks;
}

// The g-th game of the plan.
PlannedGame plan_game(const Run& run, int64_t g) {
    const RunSettings& s = run.settings;
    const EventGame e = event_game(static_cast<int32_t>(run.pairings.size()), s.games, g);
    const EventPairing& pairing = run.pairings[e.pairing];
    const PairingGame game = pairing_game(s.match.seed, e.k, s.games);
    PlannedGame planned{s.match, game.agent0_seat, game.paired};
    planned.settings.seed = game.seed;
    if (!s.positions.empty()) start_at_position(planned.settings, s, game.deal);
    const int32_t first_seat = game.agent0_seat;
    const int32_t by_seat[seat_count] = {first_seat == 0 ? pairing.first : pairing.second,
                                         first_seat == 0 ? pairing.second : pairing.first};
    for (int seat = 0; seat < seat_count; ++seat) {
        const EventAgent& agent = s.agents[by_seat[seat]];
        planned.settings.agents[seat] = agent.path;
        planned.settings.editions[seat] = agent.edition;
        planned.settings.labels[seat] = agent.label_given ? agent.label : std::string();
    }
    planned.settings.out_dir =
        run.series ? platform::join_path(s.match.out_dir, "game-" + std::to_string(g + 1))
                   : s.match.out_dir;
    return planned;
}

// The labels of the g-th game: by agent (agent0 first) and by seat.
struct GameLabels {
    std::string by_agent[seat_count];
    std::string by_seat[seat_count];
    std::string programs[seat_count];  // by seat
};

GameLabels game_labels(const Run& run, int64_t g, int agent0_seat) {
    const EventGame e =
        event_game(static_cast<int32_t>(run.pairings.size()), run.settings.games, g);
    const EventPairing& pairing = run.pairings[e.pairing];
    const EventAgent& a = run.settings.agents[pairing.first];
    const EventAgent& b = run.settings.agents[pairing.second];
    GameLabels labels{{a.label, b.label}, {}, {}};
    labels.by_seat[agent0_seat] = a.label;
    labels.by_seat[1 - agent0_seat] = b.label;
    labels.programs[agent0_seat] = a.sha256;
    labels.programs[1 - agent0_seat] = b.sha256;
    return labels;
}

// What a finished game prints, under the run's lock: a single game its summary; a game of a
// series its line, and its summary too when its files were kept for a fault.
void print_game(const Run& run, int64_t g, const PlannedGame& planned, const MatchReport& report,
                bool kept, const std::string& page_note) {
    const RunSettings& s = run.settings;
    if (s.json || s.quiet) return;
    if (!run.series) {
        std::fputs(summary_text(report).c_str(), stdout);
    } else {
        const GameLabels labels = game_labels(run, g, planned.agent0_seat);
        std::puts(game_line(static_cast<int>(g), static_cast<int>(run.planned), report,
                            planned.agent0_seat, labels.by_agent,
                            kept ? planned.settings.out_dir : std::string())
                      .c_str());
        if (kept && has_fault(report)) std::fputs(summary_text(report).c_str(), stdout);
    }
    if (!page_note.empty()) std::printf("%s\n", page_note.c_str());
    std::fflush(stdout);
}

// The series' one pairing so far, agent0's row first.
PairingTotals series_so_far(const Run& run) {
    const int32_t pairing =
        find_pairing(run.tally, run.settings.agents[0].label, run.settings.agents[1].label);
    return pairing < 0 ? PairingTotals{} : pairing_totals(run.tally, pairing);
}

// The event's agents and pairings as the results hold them now.
EventResults event_so_far(const Run& run) {
    const RunSettings& s = run.settings;
    EventResults event{s.format == EventFormat::gauntlet ? "gauntlet" : "round-robin", {}, {}, {}};
    for (const EventAgent& agent : s.agents) {
        event.labels.push_back(agent.label);
        event.programs.push_back(agent.sha256);
    }
    for (size_t k = 0; k < run.pairings.size(); ++k) {
        const EventPairing& p = run.pairings[k];
        const int32_t found =
            find_pairing(run.tally, s.agents[p.first].label, s.agents[p.second].label);
        EventPairingResult result{p.first, p.second, {}, {}};
        std::vector<std::pair<int64_t, std::string>> replays = run.replays[k];
        std::sort(replays.begin(), replays.end());  // in the plan's order, however they ended
        for (auto& [g, page] : replays) result.replays.push_back(std::move(page));
        if (found >= 0) {
            result.totals = pairing_totals(run.tally, found);
            // The tally's first label is whoever came first in the results.
            if (result.totals.rows[0].agent != s.agents[p.first].label)
                std::swap(result.first, result.second);
        }
        event.pairings.push_back(std::move(result));
    }
    return event;
}

// A game of a series that the results will not hold: the run stops, its files stay.
void stop_unrecorded(Run& run, int64_t g, const PlannedGame& planned, const std::string& why) {
    run.no_more = run.failed = true;
    if (!run.series) return;
    const EventGame e =
        event_game(static_cast<int32_t>(run.pairings.size()), run.settings.games, g);
    std::error_code failed;
    const bool folder = fs::exists(platform::path_from_utf8(planned.settings.out_dir), failed);
    run.unrecorded.push_back(UnrecordedGame{
        g, planned.settings.seed, run.settings.agents[run.pairings[e.pairing].first].label,
        planned.agent0_seat, folder ? planned.settings.out_dir : std::string(), why});
}

// Records a game played to its end; false, with why, when the results file cannot take it.
bool record_game(Run& run, int64_t g, const PlannedGame& planned, const MatchReport& report,
                 std::string& error) {
    const GameLabels labels = game_labels(run, g, planned.agent0_seat);
    GameResult result = game_result(report, planned.settings, labels.by_seat, planned.agent0_seat);
    for (int seat = 0; seat < seat_count; ++seat) result.programs[seat] = labels.programs[seat];
    if (!append_result_line(run.results_path, result, error)) {
        std::fprintf(stderr, "tamo_match: %s\n", error.c_str());
        return false;
    }
    ++run.finished;
    tally_game(run.tally, result, 0, ++run.results_lines);
    if (!report.html_path.empty()) {
        const EventGame e =
            event_game(static_cast<int32_t>(run.pairings.size()), run.settings.games, g);
        run.replays[e.pairing].emplace_back(
            g, platform::generic_path_to_utf8(
                   fs::relative(platform::path_from_utf8(report.html_path),
                                platform::path_from_utf8(run.settings.match.out_dir))));
    }
    return true;
}

// The running totals every few games: a series' points and Elo, an event's tables every few
// rounds (a round is a pair of games of every pairing).
void print_progress(const Run& run) {
    const RunSettings& s = run.settings;
    if (!run.series || s.json || s.quiet || run.finished == 0) return;
    const bool more = run.next < run.to_play.size();
    if (run.pairings.size() == 1) {
        if (run.finished % totals_every_games == 0 && more)
            std::puts(("after " + pairing_progress(series_so_far(run),
                                                   static_cast<int>(run.planned), run.sprt))
                          .c_str());
        return;
    }
    const int64_t round_games = 2 * static_cast<int64_t>(run.pairings.size());
    if (run.finished % (totals_every_rounds * round_games) == 0 && more)
        std::fputs(event_text(event_so_far(run)).c_str(), stdout);
}

// Once the test has its answer no new game starts; games under way are recorded but leave
// the verdict as it was reached.
void check_sprt(Run& run) {
    if (run.sprt == nullptr || run.sprt_view.stopped) return;
    const PairingTotals totals = series_so_far(run);
    const SprtState state = sprt_state(totals.pentanomial, *run.sprt);
    if (state.verdict == SprtVerdict::inconclusive) return;
    run.sprt_view.stopped = true;
    run.sprt_view.at_stop = state;
    run.sprt_view.games_at_stop = totals.games;
    run.no_more = true;
}

// One worker: plays the plan's next game until none is left, the test has its answer, the
// host failed or a stop came.
void play_games(Run& run) {
    const RunSettings& s = run.settings;
    KeptSandboxes sandboxes;
    const bool keep_sandboxes = s.match.sandbox && !s.fresh_sandbox && !s.match.warden.empty();
    for (;;) {
        int64_t g = 0;
        {
            const std::lock_guard<std::mutex> hold(run.lock);
            if (run.no_more || match_stop_requested != 0 || run_finish_requested != 0 ||
                run.next >= run.to_play.size())
                return;
            g = run.to_play[run.next++];
            ++run.under_way;
        }
        PlannedGame planned = plan_game(run, g);
        if (keep_sandboxes)
            pick_kept_sandboxes(sandboxes, planned.settings.agents, planned.settings.cells);
        MatchReport report;
        std::string error;
        const bool played = run_match(planned.settings, report, error);
        bool kept = false;
        std::string page_note;
        if (played) keep_game_files(s.keep, run.series, planned.settings, report, kept, page_note);
        const std::lock_guard<std::mutex> hold(run.lock);
        --run.under_way;
        if (!played) {
            std::fprintf(stderr, "tamo_match: cannot play or record the match (%s): %s\n",
                         deal_text(game_deal(planned.settings)).c_str(), error.c_str());
            stop_unrecorded(run, g, planned, error);
            return;
        }
        print_game(run, g, planned, report, kept, page_note);
        // A game cut short by a stop is shown but never recorded as finished.
        if (run.series && report.ticks_played == planned.settings.ticks &&
            !record_game(run, g, planned, report, error)) {
            stop_unrecorded(run, g, planned, error);
            return;
        }
        // Its line is written (or it never will be): what the policy does not keep can go.
        remove_unkept_files(s.keep, run.series, planned.settings, report);
        run.reports.emplace_back(g, std::move(report));
        if (match_stop_requested != 0) return;
        print_progress(run);
        check_sprt(run);
    }
}

// Waits while the workers play, saying once, when a first Ctrl-C asks the run to finish, how
// many games are under way: the organiser sees that the run has heard them.
void await_workers(Run& run) {
    bool said = false;
    while (run.workers_running > 0) {
        if (!said && run_finish_requested != 0 && match_stop_requested == 0) {
            said = true;
            int under_way = 0;
            {
                const std::lock_guard<std::mutex> hold(run.lock);
                under_way = run.under_way;
            }
            std::fprintf(stderr,
                         "tamo_match: stopping once the %d game%s under way finish%s (Ctrl-C "
                         "again stops at once)\n",
                         under_way, under_way == 1 ? "" : "s", under_way == 1 ? "es" : "");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Heard, but the games under way ended before it was said: it is still said.
    if (!said && run_finish_requested != 0 && match_stop_requested == 0)
        std::fprintf(stderr, "tamo_match: stopping; the games under way have finished\n");
}

// Reads what the results file already holds, so that only the games it lacks are played; false
// when it names one of our labels with another program.
bool read_held_games(Run& run) {
    run.tally.report = print_problem;
    std::error_code failed;
    if (run.series &&
        fs::exists(fs::symlink_status(platform::path_from_utf8(run.results_path), failed))) {
        run.results_lines = read_results_file(run.results_path, run.tally);
    } else {
        begin_tally_source(run.tally, run.results_path);
    }
    for (const EventAgent& agent : run.settings.agents) {
        const int32_t label = find_label(run.tally, agent.label);
        if (label < 0 || agent.sha256.empty()) continue;
        const TallyProgram& program = run.tally.programs[label];
        if (program.sha256.empty() || program.sha256 == agent.sha256) continue;
        std::fprintf(stderr,
                     "tamo_match: \"%s\" was another program in %s:%lld: a rebuild is a new "
                     "agent, give it a label of its own\n",
                     terminal_text(agent.label).c_str(),
                     terminal_text(run.tally.sources[program.source]).c_str(),
                     static_cast<long long>(program.line));
        return false;
    }
    for (int64_t g = 0; g < run.planned; ++g) {
        const PlannedGame planned = plan_game(run, g);
        const GameLabels labels = game_labels(run, g, planned.agent0_seat);
        if (!run.series || !tally_holds(run.tally, game_deal(planned.settings), labels.by_seat))
            run.to_play.push_back(g);
    }
    if (run.series && static_cast<int64_t>(run.to_play.size()) < run.planned &&
        !run.settings.json && !run.settings.quiet) {
        std::printf("%lld of %lld games already in %s: playing the other %lld\n",
                    static_cast<long long>(run.planned - static_cast<int64_t>(run.to_play.size())),
                    static_cast<long long>(run.planned), terminal_text(run.results_path).c_str(),
                    static_cast<long long>(run.to_play.size()));
    }
    check_sprt(run);
    return true;
}

// The end of a run of several games: a series' table, or an event's crosstable and ratings
// and its page.
void print_results(Run& run, const std::vector<MatchReport>& reports) {
    const RunSettings& s = run.settings;
    if (run.pairings.size() == 1) {
        const PairingTotals totals = series_so_far(run);
        if (s.json) {
            std::vector<std::string> summaries;
            for (const MatchReport& report : reports) summaries.push_back(summary_json(report));
            std::puts(pairing_json(totals, run.sprt_view, summaries).c_str());
        } else {
            std::fputs(pairing_text(totals, run.sprt_view).c_str(), stdout);
            std::printf("results: %s\n", run.results_path.c_str());
        }
        return;
    }
    const EventResults event = event_so_far(run);
    const std::string json = event_json(event);
    const std::string page = platform::join_path(s.match.out_dir, "tournament.html");
    std::string error;
    const bool written = write_tournament_html(json, page, error);
    if (s.json) {
        std::puts(json.c_str());
    } else {
        std::fputs(event_text(event).c_str(), stdout);
        std::printf("results: %s\n", run.results_path.c_str());
        if (written) std::printf("page: %s\n", page.c_str());
    }
    if (!written) std::fprintf(stderr, "tamo_match: no tournament page: %s\n", error.c_str());
}

}  // namespace

int play_event(const RunSettings& settings) {
    const bool series = settings.games > 1 || settings.format != EventFormat::series;
    const std::string results_path =
        settings.results.empty() ? platform::join_path(settings.match.out_dir, "results.jsonl")
                                 : settings.results;
    Run run{settings, series, results_path, settings.has_sprt ? &settings.sprt : nullptr,
            event_pairings(settings.format, static_cast<int32_t>(settings.agents.size()))};
    run.planned = event_game_count(static_cast<int32_t>(run.pairings.size()), settings.games);
    run.replays.resize(run.pairings.size());
    if (!read_held_games(run)) return 1;
    const int64_t workers =
        std::min<int64_t>(settings.jobs, static_cast<int64_t>(run.to_play.size()));
    // Each worker plays games until none is left and ends its agents before it ends: on
    // Linux an agent's parent-death signal follows the thread that started it. The main thread
    // watches for a stop meanwhile.
    std::vector<std::thread> threads;
    run.workers_running = static_cast<int>(workers);
    for (int64_t w = 0; w < workers; ++w) {
        threads.emplace_back([&run] {
            play_games(run);
            --run.workers_running;
        });
    }
    await_workers(run);
    for (std::thread& thread : threads) thread.join();
    if (run.failed) {
        std::fputs(unrecorded_text(run.unrecorded, run.results_path).c_str(), stderr);
        return 1;
    }
    const bool stopped = match_stop_requested != 0 || run_finish_requested != 0;
    if (run.reports.empty() && stopped) {  // stopped before a game had started
        std::fputs("tamo_match: stopped before a game was played\n", stderr);
        return 130;
    }
    // Games end in any order when several play at once: the output follows the plan.
    const auto by_game = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(run.reports.begin(), run.reports.end(), by_game);
    std::vector<MatchReport> reports;
    for (auto& [g, report] : run.reports) reports.push_back(std::move(report));
    if (!series) {
        if (settings.json) std::puts(summary_json(reports[0]).c_str());
    } else {
        print_results(run, reports);
    }
    return stopped ? 130 : 0;
}
