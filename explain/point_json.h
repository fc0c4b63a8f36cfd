// The game's points as JSON, written alike by the replay, the explanations and tamo_decide's
// commands: [x,y] with each coordinate as the JSON writer writes a number, and lists of them.
// Inline, so that the match host's pure library writes them without linking the explainer.
#pragma once

#include <span>
#include <string>

#include "json/json_writer.h"
#include "link/protocol.h"

inline void append_json_point(std::string& out, Vec2 p) {
    out += '[';
    append_json_number(out, p.x);
    out += ',';
    append_json_number(out, p.y);
    out += ']';
}

inline void append_json_points(std::string& out, std::span<const Vec2> points) {
    JsonArray array = begin_json_array(out);
    for (const Vec2 point : points) append_json_point(json_item(array), point);
    end_json_array(array);
}
