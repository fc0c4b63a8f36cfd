/*
 * Writes one hero's explanation as a JSON object: step, rival, close action and hold, then, when
 * it searched, its goal and a search object with how the search ended, its node and expansion
 * counts, its waypoint and route. When TreeDetail asks, the search also carries the tree from
 * draw_search_tree: blockers met, drawn node coordinates, parents and met indices, with direction
 * codes in exact mode. Coordinates of the tree are written exactly or rounded to whole units by
 * TreeDetail.exact.
 */
#include "explain/explain_json.h"

#include <cmath>

#include "explain/point_json.h"
#include "explain/search_tree.h"
#include "json/json_writer.h"

namespace {

const char* close_action_name(CloseAction close) {
    switch (close) {
        case CloseAction::strike:
            return "strike";
        case CloseAction::skill:
            return "skill";
        // No close action gives null, which append_hero_explanation passes to
        // append_json_name_or_null.
        case CloseAction::none:
            return nullptr;
    }
    // Reached only for a value outside the listed enumerators.
    return nullptr;
}

// A coordinate in whole units for drawing; null when not a finite number.
void append_rounded(std::string& out, double value) {
    if (!std::isfinite(value)) {
        append_json_null(out);
        return;
    }
    constexpr double far = 1e9;  // far beyond the arena, and an integer still
    // Clamped before llround so a huge finite value stays representable: 3e12 is written as
    // 1000000000.
    append_json_int(out, std::llround(value < -far ? -far : value > far ? far : value));
}

void append_tree(JsonObject& search_entry, const WorldState& state, int32_t hero,
                 const SearchTrace& search, const std::vector<int32_t>& route,
                 const TreeDetail& detail) {
    const DrawnTree tree = draw_search_tree(state, hero, search, route, detail.cap);
    append_json_points(json_field(search_entry, "blockers"), tree.blockers);
    JsonObject drawn = begin_json_object(json_field(search_entry, "tree"));
    append_json_int(json_field(drawn, "drawn"), static_cast<int64_t>(tree.nodes.size()));
    // x and y of each node in turn, flat
    JsonArray points = begin_json_array(json_field(drawn, "points"));
    // Flat pairs in drawn order: drawn node i has x at item 2i and y at item 2i + 1.
    for (const int32_t k : tree.nodes) {
        const Vec2 p = search.points[k];
        for (const double coordinate : {p.x, p.y}) {
            if (detail.exact) {
                append_json_number(json_item(points), coordinate);
            } else {
                append_rounded(json_item(points), coordinate);
            }
        }
    }
    end_json_array(points);
    // parents index the drawn list, -1 for the root; met indexes the blockers field, -1 for a ray
    // that met none.
    append_json_ints(json_field(drawn, "parents"), tree.parents);
    append_json_ints(json_field(drawn, "met"), tree.met);
    if (detail.exact) {
        std::vector<int32_t> codes;
        // Direction codes are written only in exact mode, one per drawn node in the same order.
        for (const int32_t k : tree.nodes) codes.push_back(search.codes[k]);
        append_json_ints(json_field(drawn, "codes"), codes);
    }
    end_json_object(drawn);
}

void append_search(std::string& out, const WorldState& state, int32_t hero,
                   const SearchTrace& search, const TreeDetail& detail) {
    // The route runs from the last node stored back to the root when found, otherwise it is the
    // root alone.
    const std::vector<int32_t> route = search_route(search);
    JsonObject entry = begin_json_object(out);
    append_json_string(json_field(entry, "end"), search_end_name(search.end));
    append_json_int(json_field(entry, "nodes"),
                    search.end == SearchEnd::direct ? 0 : search.newest + 1);
    append_json_int(json_field(entry, "expansions"), search_expansions(search));
    // route.front() is the goal node for a found search and the root otherwise.
    append_json_point(json_field(entry, "waypoint"), search.points[route.front()]);
    JsonArray points = begin_json_array(json_field(entry, "route"));
    for (const int32_t k : route) append_json_point(json_item(points), search.points[k]);
    end_json_array(points);
    // A direct search has no tree, so none is written even when detail asks for one.
    if (detail.include && search.end != SearchEnd::direct)
        append_tree(entry, state, hero, search, route, detail);
    end_json_object(entry);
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
        case SearchEnd::limit:
            return "limit";
    }
    return "unknown";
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
        case TacticStep::run:
            return "run";
    }
    return "unknown";
}

void append_hero_explanation(std::string& out, const WorldState& state, int32_t hero,
                             const HeroDecision& decision, const TreeDetail& detail) {
    JsonObject entry = begin_json_object(out);
    append_json_string(json_field(entry, "step"), tactic_step_name(decision.step));
    append_json_int(json_field(entry, "rival"), decision.rival);
    append_json_name_or_null(json_field(entry, "close"), close_action_name(decision.close));
    append_json_int(json_field(entry, "held_with"), decision.held_with);
    if (decision.searched) {
        append_json_point(json_field(entry, "goal"), decision.goal);
        append_search(json_field(entry, "search"), state, hero, decision.search, detail);
    } else {
        // An unsearched hero still gets goal and search keys, as nulls, so every entry has the
        // same fields.
        append_json_null(json_field(entry, "goal"));
        append_json_null(json_field(entry, "search"));
    }
    end_json_object(entry);
}
