#include "explain/explain_json.h"

#include <cmath>

#include "explain/search_tree.h"
#include "json/json_writer.h"

namespace {

const char* close_action_name(CloseAction close) {
    switch (close) {
        case CloseAction::strike:
            return "strike";
        case CloseAction::skill:
            return "skill";
        default:
            return nullptr;
    }
}

void append_name_or_null(std::string& out, const char* name) {
    if (name) {
        append_json_string(out, name);
    } else {
        out += "null";
    }
}

// A coordinate in whole units for drawing; null when not a finite number.
void append_rounded(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    constexpr double far = 1e9;  // far beyond the arena, and an integer still
    append_json_int(out, std::llround(value < -far ? -far : value > far ? far : value));
}

void append_tree(std::string& out, const WorldState& state, int32_t hero, const SearchTrace& search,
                 const std::vector<int32_t>& route, const TreeDetail& detail) {
    const DrawnTree tree = draw_search_tree(state, hero, search, route, detail.cap);
    out += ",\"blockers\":";
    append_json_points(out, tree.blockers);
    out += ",\"tree\":{\"drawn\":";
    append_json_int(out, static_cast<int64_t>(tree.nodes.size()));
    out += ",\"points\":[";
    for (size_t k = 0; k < tree.nodes.size(); ++k) {
        if (k > 0) out += ',';
        const Vec2 p = search.points[tree.nodes[k]];
        if (detail.exact) {
            append_json_number(out, p.x);
            out += ',';
            append_json_number(out, p.y);
        } else {
            append_rounded(out, p.x);
            out += ',';
            append_rounded(out, p.y);
        }
    }
    out += "],\"parents\":";
    append_json_ints(out, tree.parents);
    out += ",\"met\":";
    append_json_ints(out, tree.met);
    if (detail.exact) {
        std::vector<int32_t> codes;
        for (const int32_t k : tree.nodes) codes.push_back(search.codes[k]);
        out += ",\"codes\":";
        append_json_ints(out, codes);
    }
    out += '}';
}

void append_search(std::string& out, const WorldState& state, int32_t hero,
                   const SearchTrace& search, const TreeDetail& detail) {
    const std::vector<int32_t> route = search_route(search);
    out += "{\"end\":";
    append_json_string(out, search_end_name(search.end));
    out += ",\"nodes\":";
    append_json_int(out, search.end == SearchEnd::direct ? 0 : search.newest + 1);
    out += ",\"expansions\":";
    append_json_int(out, search_expansions(search));
    out += ",\"waypoint\":";
    append_json_point(out, search.points[route.front()]);
    out += ",\"route\":[";
    for (size_t k = 0; k < route.size(); ++k) {
        if (k > 0) out += ',';
        append_json_point(out, search.points[route[k]]);
    }
    out += ']';
    if (detail.include && search.end != SearchEnd::direct)
        append_tree(out, state, hero, search, route, detail);
    out += '}';
}

}  // namespace

const char* search_end_name(SearchEnd end) {
    switch (end) {
        case SearchEnd::direct:
            return "direct";
        case SearchEnd::found:
            return "found";
        case SearchEnd::exhausted:
            return "exhausted";
        default:
            return "limit";
    }
}

const char* tactic_step_name(TacticStep step) {
    switch (step) {
        case TacticStep::travel:
            return "travel";
        case TacticStep::home:
            return "home";
        case TacticStep::intercept:
            return "intercept";
        case TacticStep::chase:
            return "chase";
        default:
            return "run";
    }
}

void append_hero_explanation(std::string& out, const WorldState& state, int32_t hero,
                             const HeroDecision& decision, const TreeDetail& detail) {
    out += "{\"step\":";
    append_json_string(out, tactic_step_name(decision.step));
    out += ",\"rival\":";
    append_json_int(out, decision.rival);
    out += ",\"close\":";
    append_name_or_null(out, close_action_name(decision.close));
    out += ",\"held_with\":";
    append_json_int(out, decision.held_with);
    out += ",\"goal\":";
    if (decision.searched) {
        append_json_point(out, decision.goal);
    } else {
        out += "null";
    }
    out += ",\"search\":";
    if (decision.searched) {
        append_search(out, state, hero, decision.search, detail);
    } else {
        out += "null";
    }
    out += '}';
}
