// tamo_view: makes the browser page of a recorded match, with the reasoning of our editions'
// seats recomputed and embedded when asked. Exit code 0 with the page's path printed; 1 when
// a file cannot be read or written; 2 for a command line it does not understand.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "apps/command_line/command_line.h"
#include "explain/replay_explanation.h"
#include "viewer/replay_html.h"

namespace {

struct Options {
    std::string replay;
    std::string page;
    std::string explain;       // SEAT=EDITION pairs: recompute these seats' reasons
    std::string save;          // where to write the explanations made, as explain.jsonl
    std::string explanations;  // path of a ready explain.jsonl to embed
};

Options& as_options(void* settings) {
    return *static_cast<Options*>(settings);
}

// "0=homing,1=chase": each seat at most once, each edition one of ours.
bool parse_explain(const std::string& text, std::optional<Edition> (&editions)[replay_seat_count]) {
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(',', at);
        const std::string pair = text.substr(at, end == std::string::npos ? end : end - at);
        Edition edition;
        if (pair.size() < 3 || pair[1] != '=' || pair[0] < '0' ||
            pair[0] >= '0' + replay_seat_count || editions[pair[0] - '0'] ||
            !parse_edition(pair.substr(2).c_str(), edition))
            return false;
        editions[pair[0] - '0'] = edition;
        if (end == std::string::npos) return true;
        at = end + 1;
    }
}

// A text option's value, which may not be empty.
bool take_text(std::string& into, const char* value) {
    into = value;
    return !into.empty();
}

const CommandOption options_table[] = {
    {"-o", "FILE", "the page (default: beside the replay, replay.jsonl -> replay.html)",
     [](void* o, const char* v) { return take_text(as_options(o).page, v); }},
    {"--explain", "SEAT=EDITION[,SEAT=EDITION]",
     "recompute those seats' reasoning (e.g. 0=homing,1=chase) from the state streams the\n"
     "replay's header names, beside it, and embed it: the page then shows route searches,\n"
     "tactic steps and holds; prints how many ticks' recorded commands differ",
     [](void* o, const char* v) { return take_text(as_options(o).explain, v); }},
    {"--save-explanations", "FILE", "also write what was recomputed, as explain.jsonl",
     [](void* o, const char* v) { return take_text(as_options(o).save, v); }},
    {"--explanations", "FILE", "embed a ready explain.jsonl instead of recomputing",
     [](void* o, const char* v) { return take_text(as_options(o).explanations, v); }},
};

const CommandLine command_line{
    "tamo_view", "REPLAY.jsonl",
    "Writes a self-contained HTML page that plays the replay back in a browser.", options_table,
    static_cast<int>(std::size(options_table))};

// Recomputes the named seats' reasons from the streams beside the replay and says, per seat,
// what came of it. False when the replay's header cannot be read.
bool explain(const Options& options, const std::optional<Edition> (&editions)[replay_seat_count],
             std::string& explanations) {
    ReplaySeatReport seats[replay_seat_count];
    std::string error;
    if (!explain_replay(options.replay, editions, explanations, seats, error)) {
        std::fprintf(stderr, "tamo_view: %s\n", error.c_str());
        return false;
    }
    for (int seat = 0; seat < replay_seat_count; ++seat) {
        const ReplaySeatReport& report = seats[seat];
        if (!editions[seat]) continue;
        const char* edition = edition_name(report.edition);
        if (!report.explained) {
            std::fprintf(stderr, "tamo_view: seat %d not explained: %s\n", seat,
                         report.note.c_str());
        } else if (!report.check.checked) {
            std::printf("seat %d: %lld turns explained (%s); no command stream, not checked\n",
                        seat, static_cast<long long>(report.check.answered), edition);
        } else {
            const size_t differ = report.check.differing_ticks.size();
            std::printf(
                "seat %d: %lld turns explained (%s); %zu tick%s differ%s from the %s "
                "edition",
                seat, static_cast<long long>(report.check.answered), edition, differ,
                differ == 1 ? "" : "s", differ == 1 ? "s" : "", edition);
            if (differ > 0) std::printf(" (first at tick %d)", report.check.differing_ticks[0]);
            std::printf("\n");
        }
    }
    return true;
}

// The whole command line, its operand and its exclusions; false with the problem.
Parsed read_command_line(int argc, char** argv, Options& options,
                         std::optional<Edition> (&editions)[replay_seat_count],
                         std::string& problem) {
    std::vector<std::string> operands;
    const Parsed parsed = parse_command_line(command_line, argc, argv, &options, operands, problem);
    if (parsed != Parsed::ok) return parsed;
    if (operands.size() != 1) {
        problem = operands.empty() ? "no replay given" : "more than one replay given";
        return Parsed::bad;
    }
    options.replay = operands[0];
    if (!options.explain.empty() && !options.explanations.empty()) {
        problem = "--explain and --explanations exclude each other";
        return Parsed::bad;
    }
    if (!options.explain.empty() && !parse_explain(options.explain, editions)) {
        problem = "--explain wants SEAT=EDITION pairs, e.g. 0=homing,1=chase";
        return Parsed::bad;
    }
    return Parsed::ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::optional<Edition> editions[replay_seat_count];
    std::string problem;
    const Parsed parsed = read_command_line(argc, argv, options, editions, problem);
    if (parsed != Parsed::ok) return report_command_line(command_line, parsed, problem);
    std::string page = options.page;
    if (page.empty()) {
        page = std::filesystem::path(options.replay).replace_extension(".html").string();
    }

    // A replay named *.html would otherwise be overwritten by its own page.
    std::error_code ec;
    if (std::filesystem::equivalent(options.replay, page, ec)) {
        std::fprintf(stderr,
                     "tamo_view: the page would overwrite the replay '%s'; name it with -o\n",
                     options.replay.c_str());
        return 1;
    }
    std::string explanations;
    if (!options.explanations.empty() && !read_whole_file(options.explanations, explanations)) {
        std::fprintf(stderr, "tamo_view: cannot read explanations '%s'\n",
                     options.explanations.c_str());
        return 1;
    }
    if (!options.explain.empty() && !explain(options, editions, explanations)) return 1;
    if (!options.save.empty()) {
        std::ofstream out(options.save, std::ios::binary);
        out << explanations;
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
    std::printf("%s\n", page.c_str());
    return 0;
}
