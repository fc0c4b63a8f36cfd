/*
 * Formats Elo figures and SPRT verdict names for the tables.
 */
#include "host/event/score_text.h"

#include <cmath>

#include "text/text_format.h"

std::string elo_text(double elo) {
    if (std::isnan(elo)) return "?";
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    // Always signed, one decimal: 12.34 prints as "+12.3".
    return text_format("%+.1f", elo);
}

const char* sprt_verdict_name(SprtVerdict verdict) {
    switch (verdict) {
        case SprtVerdict::h0_accepted:
            return "H0 accepted";
        case SprtVerdict::h1_accepted:
            return "H1 accepted";
        case SprtVerdict::inconclusive:
            break;
    }
    return "inconclusive";
}
