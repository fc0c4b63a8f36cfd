/*
 * Gives each outcome its name for text and back, and turns fixed UTF-16 text slots into UTF-8.
 */
#include "host/match/match_report.h"

#include "text/utf8.h"

const char* outcome_name(Outcome outcome) {
    switch (outcome) {
        case Outcome::played:
            return "played";
        case Outcome::no_connect:
            return "no-connect";
        case Outcome::bad_greeting:
            return "bad-greeting";
        case Outcome::bad_byte:
            return "bad-byte";
        case Outcome::truncated:
            return "truncated";
        case Outcome::exited:
            return "exited";
        case Outcome::no_answer:
            return "no-answer";
        case Outcome::flooded:
            return "flooded";
    }
    return "unknown";
}

bool outcome_from_name(const std::string& name, Outcome& outcome) {
    // Tries each outcome from 0 to outcome_count - 1, relying on the names being distinct.
    for (int k = 0; k < outcome_count; ++k) {
        if (name == outcome_name(static_cast<Outcome>(k))) {
            outcome = static_cast<Outcome>(k);
            return true;
        }
    }
    return false;
}

std::string slot_text(const char16_t* slot, int units) {
    constexpr uint32_t replacement = 0xFFFD;  // for a surrogate without its partner
    std::string out;
    // Stops at the first zero unit or at the slot's end, whichever comes first.
    for (int i = 0; i < units && slot[i] != u'\0'; ++i) {
        const uint32_t unit = slot[i];
        // A high surrogate followed by a low one makes one character: D83D then DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units && slot[i + 1] >= 0xDC00 &&
            slot[i + 1] < 0xE000) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (slot[i + 1] - 0xDC00u));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}
