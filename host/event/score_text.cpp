#include "host/event/score_text.h"

#include <cmath>

#include "text/text_format.h"

std::string elo_text(double elo) {
    if (std::isnan(elo)) return "?";
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    return text_format("%+.1f", elo);
}
