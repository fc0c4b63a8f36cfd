#include "host/series/play_series.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/match/match_runner.h"
#include "host/match/results_file.h"
#include "host/match/series_plan.h"
#include "host/match/summary.h"
#include "host/match/tally.h"
#include "host/series/kept_files.h"
#include "host/series/series_output.h"

namespace fs = std::filesystem;

namespace {

// A run in play, shared by the workers that play its games; everything but the settings is
// guarded by `lock`.
struct Run {
    const SeriesSettings& settings;
    bool series;
    std::string results_path;
    const SprtSettings* sprt;
    std::mutex lock{};
    int next = 0;          // the next game of the plan to start
    bool no_more = false;  // the test has its answer, or the host failed
    bool failed = false;
    std::vector<std::pair<int, MatchReport>> reports{};  // by game, in the order they ended
    std::vector<GameResult> finished{};  // games played to their end, in the order they ended
    std::vector<int> finished_game{};    // which game of the plan each one is
};

// The finished games in the order of the plan.
std::vector<GameResult> finished_in_plan_order(const Run& run) {
    std::vector<size_t> order(run.finished.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return run.finished_game[a] < run.finished_game[b]; });
    std::vector<GameResult> games;
    for (const size_t i : order) games.push_back(run.finished[i]);
    return games;
}

// What a finished game prints, under the run's lock: a single game its summary; a game of a
// series its line, and its summary too when its files were kept for a fault.
void print_game(const Run& run, int k, const SeriesGame& planned, const MatchReport& report,
                bool kept, const std::string& page_note) {
    const SeriesSettings& s = run.settings;
    if (s.json || s.quiet) return;
    if (!run.series) {
        std::fputs(summary_text(report).c_str(), stdout);
    } else {
        std::puts(game_line(k, s.games, report, planned.agent0_seat, s.names,
                            kept ? planned.settings.out_dir : std::string())
                      .c_str());
        if (kept && has_fault(report)) std::fputs(summary_text(report).c_str(), stdout);
    }
    if (!page_note.empty()) std::printf("%s\n", page_note.c_str());
    std::fflush(stdout);
}

// Records a game played to its end; false when the results file cannot take it.
bool record_game(Run& run, int k, const SeriesGame& planned, const MatchReport& report) {
    const SeriesSettings& s = run.settings;
    const int seat = planned.agent0_seat;
    const std::string labels[seat_count] = {s.names[seat], s.names[1 - seat]};
    run.finished.push_back(game_result(report, planned.settings, labels, seat));
    run.finished_game.push_back(k);
    std::string error;
    if (append_result_line(run.results_path, run.finished.back(), error)) return true;
    std::fprintf(stderr, "tamo_match: %s\n", error.c_str());
    return false;
}

// One worker: plays the plan's next game until none is left, the test has its answer, the
// host failed or a stop came.
void play_games(Run& run) {
    const SeriesSettings& s = run.settings;
    for (;;) {
        int k = 0;
        {
            const std::lock_guard<std::mutex> hold(run.lock);
            if (run.no_more || match_stop_requested != 0 || run.next >= s.games) return;
            k = run.next++;
        }
        SeriesGame planned = series_game(s.match, k, s.games);
        if (!run.series) planned.settings = s.match;
        MatchReport report;
        std::string error;
        const bool played = run_match(planned.settings, report, error);
        bool kept = false;
        std::string page_note;
        if (played) keep_game_files(s.keep, run.series, planned.settings, report, kept, page_note);
        const std::lock_guard<std::mutex> hold(run.lock);
        if (!played) {
            std::fprintf(stderr, "tamo_match: cannot play the match (seed %s): %s\n",
                         std::to_string(planned.settings.seed).c_str(), error.c_str());
            run.no_more = run.failed = true;
            return;
        }
        print_game(run, k, planned, report, kept, page_note);
        // A game cut short by a stop is shown but never recorded as finished.
        if (run.series && report.ticks_played == planned.settings.ticks &&
            !record_game(run, k, planned, report)) {
            run.no_more = run.failed = true;
            return;
        }
        run.reports.emplace_back(k, std::move(report));
        if (match_stop_requested != 0) return;
        const int done = static_cast<int>(run.finished.size());
        if (run.series && !s.json && !s.quiet && done > 0 && done % totals_every_games == 0 &&
            done < s.games)
            std::puts(totals_line(run.finished, s.games, run.sprt).c_str());
        // Once the test has its answer no new game starts; games under way are recorded.
        if (run.sprt != nullptr &&
            sprt_state(series_totals(run.finished).pentanomial, *run.sprt).verdict !=
                SprtVerdict::inconclusive)
            run.no_more = true;
    }
}

}  // namespace

int play_series(const SeriesSettings& settings) {
    const bool series = settings.games > 1;
    const std::string results_path =
        settings.results.empty() ? (fs::path(settings.match.out_dir) / "results.jsonl").string()
                                 : settings.results;
    Run run{settings, series, results_path, settings.has_sprt ? &settings.sprt : nullptr};
    const int workers = settings.jobs < settings.games ? settings.jobs : settings.games;
    if (workers <= 1) {
        play_games(run);
    } else {
        // Each worker plays games until none is left and ends its agents before it ends: on
        // Linux an agent's parent-death signal follows the thread that started it.
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) threads.emplace_back(play_games, std::ref(run));
        for (std::thread& thread : threads) thread.join();
    }
    if (run.failed) return 1;
    if (run.reports.empty()) {  // stopped before the first game had started
        std::fputs("tamo_match: stopped before a game was played\n", stderr);
        return 130;
    }
    // Games end in any order when several play at once: the output follows the plan.
    const auto by_game = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(run.reports.begin(), run.reports.end(), by_game);
    std::vector<MatchReport> reports;
    for (auto& [k, report] : run.reports) reports.push_back(std::move(report));
    const std::vector<GameResult> finished = finished_in_plan_order(run);
    if (settings.json) {
        std::puts(
            (series ? series_json(finished, run.sprt, reports) : summary_json(reports[0])).c_str());
    } else if (series) {
        std::fputs(series_text(finished, run.sprt).c_str(), stdout);
        std::printf("results: %s\n", results_path.c_str());
    }
    return match_stop_requested != 0 ? 130 : 0;
}
