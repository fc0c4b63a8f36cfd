// tamo_decide --agent: a recorded state stream served to any agent program through the
// one-seat host, as tamo_match serves a seat at held pace: the next state after each of its
// requests, over its real pipe and control block, in its sandbox unless asked otherwise. What
// it answers each state is written as tamo_decide writes an edition's answers, so that an
// author can rerun the turns where their agent went wrong without playing the game.
#pragma once

#include "apps/decide/options.h"
#include "apps/decide/state_stream.h"

// Serves the stream to options.agent. The exit code: 0 when every state was served and the
// agent took part to the end; 1 when it could not start or faulted (said as tamo_match says
// it, with the tick) or the stream broke off.
int serve_agent(StateStream& stream, const DecideOptions& options);
