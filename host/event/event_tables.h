// What an event of several agents comes to: a crosstable of every pairing's points and a
// rating list fitted over every game, with each rating's interval and the likelihood that
// it is above the next one. As text for a person and as one JSON object for tools and the
// event's page.
#pragma once

#include <string>
#include <vector>

#include "host/event/event_results.h"
#include "host/event/shard_checks.h"
#include "host/stats/ratings.h"

// The ratings of the event's agents; false with the reason when they cannot be fitted (no
// games yet, or a pool with no games joining two groups of agents).
bool event_ratings(const EventResults& event, Ratings& ratings, std::string& problem);

std::string event_text(const EventResults& event);
// With the shards' checks when a tally of several files made them.
std::string event_json(const EventResults& event, const ShardChecks* shards = nullptr);
