// A recorded position as a replay's header gives it, in its "from" object: the replay and the
// tick it was taken from, and all of the world's state at that tick that the header's map,
// `start` and `extra_points` do not say (headings, tokens, clocks, trails, drift, score,
// counts, the commands in force), so that the replay of a match from a position is complete
// in itself: it can be drawn, and a position can be taken from it in turn.
#pragma once

#include <string>

#include "host/match/replay_position.h"
#include "json/json_reader.h"

void append_position_json(std::string& out, const ReplayPosition& position);

// Fills the state of `world` that "from" gives, the heroes' places and the drifting objects'
// being in it already (from the header's `start` and `extra_points`), and the counts so far;
// world.tick becomes the tick the position was taken at. False, naming the field, for
// anything our writer would not have written.
bool read_position_json(const JsonValue& from, World& world,
                        BehaviourCounts (&behaviour)[seat_count], std::string& problem);
