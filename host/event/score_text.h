// Elo differences as the tables print them.
#pragma once

#include <string>

// "+12.3", "-inf" or "+inf" past either end of the scale, "?" when it is not known (NaN).
std::string elo_text(double elo);
