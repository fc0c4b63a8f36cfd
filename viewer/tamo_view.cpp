// tamo_view REPLAY.jsonl [-o FILE] [--explain SEAT=EDITION,...] [--save-explanations FILE]
//           [--explanations FILE]: makes the browser page of a recorded match. Without -o the
// page goes next to the replay, with the extension .html.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "explain/replay_explanation.h"
#include "viewer/replay_html.h"

namespace {

// Printed to stderr on a usage error and to stdout with --help.
constexpr char usage_line[] =
    "usage: tamo_view REPLAY.jsonl [-o FILE] [--explain SEAT=EDITION[,SEAT=EDITION]]\n"
    "                 [--save-explanations FILE] [--explanations FILE]\n";

// Filled by main from argv; an empty string means the option was not given.
struct Options {
    std::string replay;
    std::string page;
    std::string explain;       // SEAT=EDITION pairs: recompute these seats' reasons
    std::string save;          // where to write the explanations made, as explain.jsonl
    std::string explanations;  // path of a ready explain.jsonl to embed
};

// The options that take a value, and where each one's value goes.
struct ValueOption {
    const char* name;
    // Pointer to the Options member that receives the option's value, so main can store through it
    // with .* without a branch per option.
    std::string Options::*value;
};
// Only these consume the next argument; main looks each argument up here before any other test.
constexpr ValueOption value_options[] = {
    {"-o", &Options::page},
    {"--explain", &Options::explain},
    {"--save-explanations", &Options::save},
    {"--explanations", &Options::explanations},
};

// "0=homing,1=chase": each seat at most once, each edition one of ours.
bool parse_explain(const std::string& text, std::optional<Edition> (&editions)[replay_seat_count]) {
    // Splits at commas and checks each piece: "0=homing,1=chase" yields "0=homing", then with `at`
    // past the comma "1=chase", and returns true at the end. An empty piece, as from a trailing
    // comma, fails the size test.
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(',', at);
        const std::string pair = text.substr(at, end == std::string::npos ? end : end - at);
        Edition edition;
        // The seat is one character below replay_seat_count, and a seat already set is a repeat
        // and fails. On failure editions may keep the pairs before it, but main exits then.
        if (pair.size() < 3 || pair[1] != '=' || pair[0] < '0' ||
            pair[0] >= '0' + replay_seat_count || editions[pair[0] - '0'] ||
            !parse_edition(pair.substr(2).c_str(), edition))
            return false;
        editions[pair[0] - '0'] = edition;
        if (end == std::string::npos) return true;
        at = end + 1;
    }
}

// Recomputes the named seats' reasons from the streams beside the replay and says, per seat,
// what came of it. False when the replay's header cannot be read.
bool explain(const Options& options, const std::optional<Edition> (&editions)[replay_seat_count],
             std::string& explanations) {
    // One report per seat, filled by explain_replay.
    ReplaySeatReport seats[replay_seat_count];
    std::string error;
    if (!explain_replay(options.replay, editions, explanations, seats, error)) {
        std::fprintf(stderr, "tamo_view: %s\n", error.c_str());
        return false;
    }
    for (int seat = 0; seat < replay_seat_count; ++seat) {
        const ReplaySeatReport& report = seats[seat];
        // Seats not named in --explain are not reported.
        if (!editions[seat]) continue;
        const char* edition = edition_name(report.edition);
        // A seat that could not be explained goes to stderr but does not fail the run.
        if (!report.explained) {
            std::fprintf(stderr, "tamo_view: seat %d not explained: %s\n", seat,
                         report.note.c_str());
        } else if (!report.check.checked) {
            std::printf("seat %d: %lld turns explained (%s); no command stream, not checked\n",
                        seat, static_cast<long long>(report.check.answered), edition);
        } else {
            // Counts drive the wording: 1 gives "1 tick differs", 3 gives "3 ticks differ".
            const size_t differ = report.check.differing_ticks.size();
            std::printf(
                "seat %d: %lld turns explained (%s); %zu tick%s differ%s from the %s "
                "edition",
                seat, static_cast<long long>(report.check.answered), edition, differ,
                differ == 1 ? "" : "s", differ == 1 ? "s" : "", edition);
            // Index 0 is read only when differ > 0, so it exists.
            if (differ > 0) std::printf(" (first at tick %d)", report.check.differing_ticks[0]);
            std::printf("\n");
        }
    }
    return true;
}

int usage() {
    std::fputs(usage_line, stderr);
    // Exit status 2 marks a usage error, apart from 1 for failures while working.
    return 2;
}

const ValueOption* find_value_option(const std::string& arg) {
    for (const ValueOption& option : value_options) {
        // Exact match only: "-ofile" falls through to the unknown-option branch.
        if (arg == option.name) return &option;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const ValueOption* option = find_value_option(arg)) {
            // A value option as the last argument has nothing to take.
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tamo_view: %s needs a value\n", option->name);
                return usage();
            }
            // Takes the next argument whatever it looks like, so "-o -x" names the page "-x"; a
            // repeated option keeps its last value.
            options.*option->value = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(usage_line, stdout);
            std::puts(
                "Writes a self-contained HTML page that plays the replay back in a browser.\n"
                "Without -o the page is written next to the replay (replay.jsonl -> "
                "replay.html).\n"
                "--explain 0=homing,1=chase recomputes the reasoning of those seats from the\n"
                "state streams the replay's header names (beside it) and embeds it: the page\n"
                "then shows route searches, tactic steps and holds; it also prints how many\n"
                "ticks' recorded commands differ from the edition. --save-explanations FILE\n"
                "writes what was recomputed as explain.jsonl. --explanations embeds a ready\n"
                "explain.jsonl file instead.");
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "tamo_view: unknown option '%s'\n", arg.c_str());
            return usage();
        } else if (options.replay.empty()) {
            options.replay = arg;
        } else {
            // Only one replay path is taken; a second positional argument is a usage error.
            return usage();
        }
    }
    if (options.replay.empty()) return usage();
    std::string page = options.page;
    if (page.empty()) {
        // runs/a.jsonl becomes runs/a.html, beside the replay.
        page = std::filesystem::path(options.replay).replace_extension(".html").string();
    }

    // A replay named *.html would otherwise be overwritten by its own page.
    std::error_code ec;
    // With an error code, equivalent gives false when either path is missing, so a page not yet
    // written passes.
    if (std::filesystem::equivalent(options.replay, page, ec)) {
        std::fprintf(stderr,
                     "tamo_view: the page would overwrite the replay '%s'; name it with -o\n",
                     options.replay.c_str());
        return 1;
    }
    // Both would fill the same explanations text.
    if (!options.explain.empty() && !options.explanations.empty()) {
        std::fprintf(stderr, "tamo_view: --explain and --explanations exclude each other\n");
        return usage();
    }
    std::string explanations;
    if (!options.explanations.empty() && !read_whole_file(options.explanations, explanations)) {
        std::fprintf(stderr, "tamo_view: cannot read explanations '%s'\n",
                     options.explanations.c_str());
        return 1;
    }
    std::optional<Edition> editions[replay_seat_count];
    if (!options.explain.empty() && !parse_explain(options.explain, editions)) {
        std::fprintf(stderr,
                     "tamo_view: --explain wants SEAT=EDITION pairs, e.g. 0=homing,1=chase\n");
        return usage();
    }
    if (!options.explain.empty() && !explain(options, editions, explanations)) return 1;
    // Writes whatever explanations holds: the read file with --explanations, the recomputed text
    // with --explain, empty with neither.
    if (!options.save.empty()) {
        std::ofstream out(options.save, std::ios::binary);
        out << explanations;
        // flush reports open and write failures through the stream state.
        if (!out.flush()) {
            std::fprintf(stderr, "tamo_view: cannot write '%s'\n", options.save.c_str());
            return 1;
        }
    }
    std::string error;
    if (!write_replay_html(options.replay, page, error, explanations)) {
        std::fprintf(stderr, "tamo_view: %s\n", error.c_str());
        return 1;
    }
    // On success the page path is printed to stdout.
    std::printf("%s\n", page.c_str());
    return 0;
}
