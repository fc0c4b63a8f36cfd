// Drawings an agent adds to its replay: lines of its standard error of the form
//   tamo-draw TICK SHAPE COLOUR NUMBERS... [TEXT]
// (docs/agent-drawings.md), read strictly from the live stream: a malformed line is counted
// and never half kept, a drawing for a tick its seat was not sent is refused, and what passes
// the limits is counted and dropped. Pure: the runner hands it the stream in pieces of any
// size, and the seat's think clock tells which ticks were sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/match/think_time.h"

// A line that starts with this word, followed by its end or by anything but a letter, a digit,
// '-' or '_', is meant as a drawing: it is one, or it is malformed.
constexpr std::string_view drawing_word = "tamo-draw";

enum class DrawShape : uint8_t { point, line, circle, text };
enum class DrawColour : uint8_t { red, orange, yellow, green, cyan, blue, purple, white };
const char* draw_shape_name(DrawShape shape);
const char* draw_colour_name(DrawColour colour);
// The numbers a shape takes: a point and a text x y, a circle x y r, a line x1 y1 x2 y2.
int draw_shape_numbers(DrawShape shape);

// The limits, per seat. A line longer than drawing_line_bytes (its end left out) is
// malformed; so is a text longer than drawing_text_bytes or a number beyond
// drawing_coordinate_limit. Past drawings_per_tick at one tick, drawings_per_game in all or
// drawing_bytes_per_game of drawing lines in all, drawings are dropped.
constexpr int drawing_line_bytes = 200;
constexpr int drawing_text_bytes = 80;
constexpr double drawing_coordinate_limit = 1e6;
constexpr int drawings_per_tick = 32;
constexpr int drawings_per_game = 10000;
constexpr int64_t drawing_bytes_per_game = 512 * 1024;

struct Drawing {
    int32_t tick;
    DrawShape shape;
    DrawColour colour;
    uint8_t text_bytes;
    double numbers[4];  // as many as the shape takes
    char text[drawing_text_bytes];
};

enum class DrawingRead { drawing, malformed, other };
// One line of the stream, without its end: a drawing, a malformed drawing line, or any other
// line (which the standard error file keeps, as it keeps these).
DrawingRead read_drawing_line(std::string_view line, Drawing& drawing);

struct DrawingCounts {
    int64_t kept;
    int64_t refused;    // for a tick that was not sent to the seat
    int64_t malformed;  // not of the form, or past its bounds
    int64_t dropped;    // past the limits per tick, per game or in bytes
};

struct AgentDrawings {
    std::vector<Drawing> kept;
    std::vector<uint8_t> per_tick;  // drawings kept by tick, once there is one
    int64_t bytes;                  // of the lines kept
    DrawingCounts counts;
    // The line being read: its first bytes, and whether it ran past them.
    char line[drawing_line_bytes + 1];  // room for a '\r' before the line's end
    int line_size;
    bool line_too_long;
};

AgentDrawings start_agent_drawings();
// The next bytes of the seat's standard error.
void read_agent_errors(AgentDrawings& drawings, std::string_view bytes, const ThinkClock& sent);
// At the end of the stream: its last line, when it has no end.
void finish_agent_drawings(AgentDrawings& drawings, const ThinkClock& sent);

// The replay's line of the seat's drawings and counts, outside the hash; empty when the
// agent wrote no drawing line at all (docs/replay-format.md).
std::string drawings_line(int seat, const AgentDrawings& drawings);
