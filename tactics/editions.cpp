/*
 * Gives each Edition its name and its tactics. edition_name and parse_edition turn the enum into
 * text and back, and the two decide lookups return homing's or chase's entry points. Any edition
 * other than homing yields chase.
 */
#include "tactics/editions.h"

#include <cstring>

#include "tactics/chase.h"
#include "tactics/homing.h"

const char* edition_name(Edition edition) {
    return edition == Edition::homing ? "homing" : "chase";
}

// Names are tried in enum order, so only texts that edition_name returns are accepted, and
// `edition` is left as it was on failure.
bool parse_edition(const char* text, Edition& edition) {
    for (int32_t e = 0; e < edition_count; ++e) {
        if (std::strcmp(text, edition_name(static_cast<Edition>(e))) == 0) {
            edition = static_cast<Edition>(e);
            return true;
        }
    }
    return false;
}

DecideFn edition_decide(Edition edition) {
    return edition == Edition::homing ? &homing::decide : &chase::decide;
}

DecideTracedFn edition_decide_traced(Edition edition) {
    return edition == Edition::homing ? &homing::decide_traced : &chase::decide_traced;
}
