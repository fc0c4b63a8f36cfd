/*
 * Fills ViewOptions and per-seat editions from tamo_view's command line. The table's handlers only
 * store text or the page budget; read_view_command_line then demands exactly one replay operand,
 * refuses --explain together with --explanations, and parses the --explain pairs into the editions
 * array.
 */
#include "apps/view/options.h"

#include <iterator>
#include <vector>

namespace {

ViewOptions& as_options(void* settings) {
    return *static_cast<ViewOptions*>(settings);
}

// "0=homing,1=chase": each seat at most once, each edition one of ours.
bool parse_explain(const std::string& text, std::optional<Edition> (&editions)[replay_seat_count]) {
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(',', at);
        const std::string pair = text.substr(at, end == std::string::npos ? end : end - at);
        Edition edition;
        // The seat is a single character that must be a digit below replay_seat_count; a seat
        // already filled fails, so "0=homing,0=chase" is refused at its second pair.
        if (pair.size() < 3 || pair[1] != '=' || pair[0] < '0' ||
            pair[0] >= '0' + replay_seat_count || editions[pair[0] - '0'] ||
            !parse_edition(pair.substr(2).c_str(), edition))
            return false;
        // A seat's edition is written only after its pair has passed every check.
        editions[pair[0] - '0'] = edition;
        // The last pair ends the text; a trailing comma leaves an empty pair, which the size check
        // refuses.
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
    {"--page-budget", "MB",
     "keep the page within MB megabytes of 1,000,000 bytes (default 32, at most 512): search\n"
     "trees are thinned further where the explanations would pass it, and a replay whose\n"
     "page alone would is refused",
     [](void* o, const char* v) {
         // Between 1 MB and max_page_budget_mb.
         return parse_number<int32_t>(v, 1, max_page_budget_mb, as_options(o).budget_mb);
     }},
};

}  // namespace

const CommandLine view_command_line{
    "tamo_view", "REPLAY.jsonl",
    "Writes a self-contained HTML page that plays the replay back in a browser.", options_table,
    static_cast<int>(std::size(options_table))};

Parsed read_view_command_line(int argc, char** argv, ViewOptions& options,
                              std::optional<Edition> (&editions)[replay_seat_count],
                              std::string& problem) {
    std::vector<std::string> operands;
    const Parsed parsed =
        parse_command_line(view_command_line, argc, argv, &options, operands, problem);
    // Help or a refused option returns before the operand checks.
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
    // The pairs are parsed only after the exclusion check, so the editions are filled only when
    // --explain is actually used.
    if (!options.explain.empty() && !parse_explain(options.explain, editions)) {
        problem = "--explain wants SEAT=EDITION pairs, e.g. 0=homing,1=chase";
        return Parsed::bad;
    }
    return Parsed::ok;
}
