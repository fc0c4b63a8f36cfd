// tamo_view: makes the browser page of a recorded match, with the reasoning of our editions'
// seats recomputed and embedded when asked, within a size budget. Exit code 0 with the page's
// path printed; 1 when a file cannot be read or written, or when turns it was asked to
// explain were lost (the page is still written with the rest); 2 for a command line it does
// not understand.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/view/options.h"
#include "explain/replay_explanation.h"
#include "platform/arguments.h"
#include "platform/file.h"
#include "platform/path.h"
#include "text/terminal_text.h"
#include "viewer/replay_html.h"

namespace {

// After what was printed before it, also when both streams go to one place.
void print_error(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "tamo_view: %s\n", terminal_text(text).c_str());
}

// The message of a file refused for the budget says how to raise it; that of a damaged line
// names the file and the line.
void print_input_error(PageInput input, const char* what, const std::string& error) {
    if (input == PageInput::too_large) {
        print_error(error + "; raise it with --page-budget MB");
    } else if (input == PageInput::damaged) {
        print_error(error);
    } else {
        print_error(std::string("cannot read ") + what + ": " + error);
    }
}

// What came of one seat asked for: printed, and false when turns were lost.
bool report_seat(int seat, const ReplaySeatReport& report, int32_t budget_mb) {
    const std::string where = "seat " + std::to_string(seat) + ": ";
    if (!report.explained) {
        print_error(where + "not explained: " + report.note);
        return false;
    }
    const char* edition = edition_name(report.edition);
    const SeatCheck& check = report.check;
    const SeatReading& reading = report.reading;
    std::string line =
        where + std::to_string(check.answered) + " turns explained (" + edition + ")";
    if (!check.checked) {
        line += "; commands not checked (" + report.commands_note + ")";
    } else {
        const size_t differ = check.differing_ticks.size();
        line += "; " + std::to_string(differ) + (differ == 1 ? " tick differs" : " ticks differ") +
                " from the " + edition + " edition";
        if (differ > 0) line += " (first at tick " + std::to_string(check.differing_ticks[0]) + ")";
    }
    line += "; " + std::to_string(reading.records_read) + " state records read";
    std::printf("%s\n", terminal_text(line).c_str());
    if (reading.tree_cap < page_tree_cap) {
        const std::string kept = reading.tree_cap == 0
                                     ? "some search trees left out"
                                     : "search trees thinned to as few as " +
                                           std::to_string(reading.tree_cap) + " nodes";
        std::printf("%s%s to keep the page within %d MB (--page-budget)\n", where.c_str(),
                    kept.c_str(), budget_mb);
    }
    if (reading.held_more) {
        print_error(where + "the stream holds more than the " +
                    std::to_string(reading.records_read) +
                    (report.states_sent >= 0 ? " states the replay says were sent"
                                             : " records it held when opened") +
                    "; the rest was not read");
    }
    if (reading.dropped) {
        print_error(where + reading.problem + "; the " + std::to_string(check.answered) +
                    " turns before it are explained");
    }
    return !reading.dropped;
}

// The drawings thinned to keep the page within its budget, per seat, as the page says too.
void report_drawings_left_out(const DrawingsLeftOut& left_out, int32_t budget_mb) {
    for (int seat = 0; seat < replay_seat_count; ++seat) {
        if (left_out.dropped[seat] == 0) continue;
        std::printf(
            "seat %d: %lld drawing%s left out, the last first, to keep the page within %d "
            "MB (--page-budget)\n",
            seat, static_cast<long long>(left_out.dropped[seat]),
            left_out.dropped[seat] == 1 ? "" : "s", budget_mb);
    }
}

// Recomputes the named seats' reasons from the streams beside the replay, within `room`
// bytes, and says per seat what came of it. False when the replay's header cannot be read;
// `lost` when a seat asked for lost turns or was not explained at all.
bool explain(const ViewOptions& options,
             const std::optional<Edition> (&editions)[replay_seat_count], int64_t room,
             std::string& explanations, bool& lost) {
    ReplaySeatReport seats[replay_seat_count];
    std::string error;
    if (!explain_replay(options.replay, editions, ExplanationRoom{room, options.budget_mb},
                        explanations, seats, error)) {
        print_error(error);
        return false;
    }
    for (int seat = 0; seat < replay_seat_count; ++seat) {
        if (editions[seat] && !report_seat(seat, seats[seat], options.budget_mb)) lost = true;
    }
    return true;
}

// Written whole, then put in place: a link standing at `path` is replaced, not written
// through.
bool save(const std::string& path, const std::string& bytes) {
    std::string error;
    const bool saved = platform::write_replacing(
        path,
        [&](std::FILE* file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        },
        error);
    if (!saved) print_error(error);
    return saved;
}

}  // namespace

int utf8_main(int argc, char** argv) {
    platform::use_utf8_console();
    ViewOptions options;
    std::optional<Edition> editions[replay_seat_count];
    std::string problem;
    const Parsed parsed = read_view_command_line(argc, argv, options, editions, problem);
    if (parsed != Parsed::ok) return report_command_line(view_command_line, parsed, problem);
    std::string page = options.page;
    if (page.empty()) {
        page = platform::path_to_utf8(
            platform::path_from_utf8(options.replay).replace_extension(".html"));
    }

    // A replay named *.html would otherwise be replaced by its own page.
    std::error_code ec;
    if (std::filesystem::equivalent(platform::path_from_utf8(options.replay),
                                    platform::path_from_utf8(page), ec)) {
        print_error("the page would overwrite the replay '" + options.replay +
                    "'; name it with -o");
        return 1;
    }
    std::string replay;
    std::string error;
    DrawingsLeftOut left_out{};
    PageInput input =
        read_replay_for_page(options.replay, options.budget_mb, replay, error, &left_out);
    if (input != PageInput::read) {
        print_input_error(input, "replay", error);
        return 1;
    }
    report_drawings_left_out(left_out, options.budget_mb);
    const int64_t room = room_for_explanations(options.budget_mb, replay.size());
    std::string explanations;
    if (!options.explanations.empty()) {
        input = read_explanations_for_page(options.explanations, room, options.budget_mb,
                                           explanations, error);
        if (input != PageInput::read) {
            print_input_error(input, "explanations", error);
            return 1;
        }
    }
    bool lost = false;
    if (!options.explain.empty() && !explain(options, editions, room, explanations, lost)) return 1;
    if (!options.save.empty() && !save(options.save, explanations)) return 1;
    if (!write_replay_html(replay, page, explanations, error)) {
        print_error(error);
        return 1;
    }
    std::printf("%s\n", terminal_text(page).c_str());
    if (lost) {
        print_error("the page was written without the turns that could not be explained");
        return 1;
    }
    return 0;
}
