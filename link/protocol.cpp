#include "link/protocol.h"

namespace {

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
