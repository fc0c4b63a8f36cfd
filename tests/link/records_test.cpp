// The bytes that go to the host exactly as it expects them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the record's raw bytes, padding included, so a test compares the exact image that goes
// over the pipe instead of checking field by field.
template <typename Record>
Bytes bytes_of(const Record& record) {
    Bytes bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// The UTF-16LE units of an ASCII text followed by its zero terminator.
void put_text(Bytes& bytes, size_t offset, const std::string& text) {
    // Two bytes per character, low byte first, then a two-byte terminator: a text of n characters
    // takes 2n+2 bytes, so "myteam" at offset 0 fills bytes 0 to 13.
    for (char c : text) {
        bytes[offset++] = static_cast<uint8_t>(c);
        bytes[offset++] = 0;
    }
    bytes[offset++] = 0;
    bytes[offset++] = 0;
}

std::string contact_text() {
    // Narrowing each unit to a char keeps the text intact only because the contact test checks
    // that every unit is below 0x80.
    std::string text;
    for (const char16_t* unit = contact_address; *unit != u'\0'; ++unit)
        text += static_cast<char>(*unit);
    return text;
}

TEST(Records, MessageBytes) {
    EXPECT_EQ(Bytes(std::begin(greeting_bytes), std::end(greeting_bytes)),
              (Bytes{0x6A, 0x00, 0x00, 0x00}));
    EXPECT_EQ(state_request_byte, 0x72);
    EXPECT_EQ(command_marker_byte, 0x77);
}

TEST(Records, ContactIsAnAsciiMailAddressThatFitsItsSlot) {
    const std::string contact = contact_text();
    // 39 characters plus the terminator are 40 UTF-16 units, the 80 bytes from offset 160 to the
    // record's end at 240.
    EXPECT_LE(contact.size(), 39u);
    EXPECT_NE(contact.find('@'), std::string::npos);
    for (const char16_t* unit = contact_address; *unit != u'\0'; ++unit) EXPECT_LT(*unit, 0x80);
}

// fill_registration writes the five texts and their terminators and nothing else, whatever
// the record held before.
TEST(Records, RegistrationBytes) {
    // Two fill patterns are needed: with 0x00 alone, a byte left untouched and a terminator
    // written as zero would look the same.
    for (const uint8_t before : {uint8_t{0x00}, uint8_t{0xAA}}) {
        SCOPED_TRACE(static_cast<int>(before));
        RegistrationRecord record;
        std::memset(&record, before, sizeof record);
        fill_registration(record);

        // The texts start 40 bytes apart and the contact at 160; every byte past a text's
        // terminator must keep the fill value.
        Bytes expected(sizeof record, before);
        put_text(expected, 0, "myteam");
        put_text(expected, 40, "Hero1");
        put_text(expected, 80, "Hero2");
        put_text(expected, 120, "Hero3");
        put_text(expected, 160, contact_text());
        EXPECT_EQ(bytes_of(record), expected);
    }
    RegistrationRecord record{};
    fill_registration(record);
    const Bytes bytes = bytes_of(record);
    // A hand-written check that does not go through put_text: "myteam" as UTF-16LE followed by its
    // two-byte terminator.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14),
              (Bytes{0x6D, 0x00, 0x79, 0x00, 0x74, 0x00, 0x65, 0x00, 0x61, 0x00, 0x6D, 0x00, 0x00,
                     0x00}));
}

TEST(Records, ObstacleCountIsClampedToTheRecord) {
    struct Case {
        int32_t count;
        int32_t usable;
    };
    // Both ends are covered: every count of zero or below, INT32_MIN included, reads as 0, and
    // every count above 130 reads as 130.
    const Case cases[] = {{0, 0},     {-5, 0},    {INT32_MIN, 0},  {1, 1},
                          {130, 130}, {131, 130}, {INT32_MAX, 130}};
    for (const Case& c : cases) {
        WorldState state{};
        state.obstacle_count = c.count;
        EXPECT_EQ(usable_obstacle_count(state), c.usable) << "count " << c.count;
    }
}

}  // namespace
