// Elo differences and the sequential test's verdicts as the tables print them.
#pragma once

#include <string>

#include "host/stats/pentanomial.h"

// "+12.3", "-inf" or "+inf" past either end of the scale, "?" when it is not known (NaN).
std::string elo_text(double elo);

// "H0 accepted", "H1 accepted" or "inconclusive".
const char* sprt_verdict_name(SprtVerdict verdict);
