/*
 * Fills the registration record's texts and builds the pipe name and the control block name from a
 * match id. Both name builders check the id before they write anything.
 */
#include "link/protocol.h"

#include <cstring>

namespace {

// Copies up to and including the terminator and nothing after it, so the units behind it keep the
// zeros that register_team gave the record.
void copy_text(char16_t* slot, const char16_t* text) {
    int i = 0;
    for (; text[i] != u'\0'; ++i) slot[i] = text[i];
    slot[i] = u'\0';
}

}  // namespace

void fill_registration(RegistrationRecord& record) {
    copy_text(record.team_name, u"myteam");
    copy_text(record.hero_names[0], u"Hero1");
    copy_text(record.hero_names[1], u"Hero2");
    copy_text(record.hero_names[2], u"Hero3");
    copy_text(record.contact, contact_address);
}

bool make_pipe_name(const char* match_id, char (&name)[pipe_name_capacity]) {
    if (!is_valid_match_id(match_id)) return false;
    constexpr char prefix[] = "\\\\.\\pipe\\TAMO";
    // The prefix is 13 characters; 13 + 85 + 2 (the closing backslash and the terminator) = 100.
    static_assert(sizeof prefix - 1 + max_match_id_length + 2 <= pipe_name_capacity);
    int at = 0;
    for (const char* c = prefix; *c != '\0'; ++c) name[at++] = *c;
    for (const char* c = match_id; *c != '\0'; ++c) name[at++] = *c;
    name[at++] = '\\';
    name[at] = '\0';
    return true;
}

bool make_control_block_name(const char* match_id, char (&name)[control_block_name_capacity]) {
    if (!is_valid_match_id(match_id)) return false;
    int at = 0;
    // "m42-0" gives "m42". An id with no '-' is copied whole, and at 85 characters it still fits.
    for (; match_id[at] != '\0' && match_id[at] != '-'; ++at) name[at] = match_id[at];
    name[at] = '\0';
    return true;
}
