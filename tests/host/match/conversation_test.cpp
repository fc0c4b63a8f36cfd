/*
 * Tests for the Conversation reader. Byte streams are built from the greeting, a registration
 * record, state-request bytes and a marked command record. hear_all feeds them to listen in pieces
 * of a chosen size and collects every Heard result other than nothing. The tests then check the
 * decoded records, the byte named on a fault, whether a cut stream ends mid-record, and the hex of
 * the last bytes received. slot_text's UTF-16 to UTF-8 conversion is tested on its own.
 */
#include "host/match/conversation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/match/match_report.h"

namespace {

// Copies the object's raw memory, padding included, which is why callers zero their records with
// memset before filling them.
std::vector<uint8_t> bytes_of(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

// The opening and one turn of a well-behaved agent.
std::vector<uint8_t> good_agent_bytes(const CommandRecord& command) {
    RegistrationRecord registration;
    // Zeroing first makes the padding bytes fixed, so the stream is the same on every run and
    // memcmp comparisons of records hold.
    std::memset(&registration, 0, sizeof registration);
    fill_registration(registration);
    // The order is greeting, registration, request, marker with command, request, which gives the
    // four Heard values expected in the first test.
    std::vector<uint8_t> all = bytes_of(greeting_bytes, sizeof greeting_bytes);
    const auto reg = bytes_of(&registration, sizeof registration);
    all.insert(all.end(), reg.begin(), reg.end());
    all.push_back(state_request_byte);
    all.push_back(command_marker_byte);
    const auto cmd = bytes_of(&command, sizeof command);
    all.insert(all.end(), cmd.begin(), cmd.end());
    all.push_back(state_request_byte);
    return all;
}

// Feeds the bytes in pieces of `piece` and lists what was heard.
std::vector<Heard> hear_all(Conversation& talk, const std::vector<uint8_t>& all, size_t piece,
                            CommandRecord* last_command = nullptr) {
    std::vector<Heard> heard_list;
    for (size_t start = 0; start < all.size(); start += piece) {
        // The last piece is clamped to the stream's end, so a piece larger than the stream is fed
        // whole.
        const size_t end = start + piece < all.size() ? start + piece : all.size();
        size_t at = start;
        while (at < end) {
            Heard heard;
            // listen reports how many bytes it consumed, and the offset moves by that count. A
            // piece may hold several records, or only part of one.
            at += listen(talk, all.data() + at, end - at, heard);
            if (heard == Heard::nothing) continue;
            heard_list.push_back(heard);
            if (heard == Heard::command && last_command != nullptr)
                *last_command = heard_command(talk);
            // Feeding stops at the first fault, so the last entry in the list is always the fault.
            if (heard == Heard::bad_greeting || heard == Heard::bad_byte) return heard_list;
        }
    }
    return heard_list;
}

}  // namespace

TEST(Conversation, AWellBehavedAgentIsHeardWhateverThePieces) {
    CommandRecord sent;
    std::memset(&sent, 0, sizeof sent);
    sent.orders[1] = 4;
    sent.targets[2] = {12.5, -3};
    sent.extras[0][0] = 3;
    const auto all = good_agent_bytes(sent);
    // Pieces of 1 and 3 split every record across calls; 4096 hands the whole stream to one call.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{128}, size_t{4096}}) {
        Conversation talk = start_conversation();
        CommandRecord got;
        const auto heard = hear_all(talk, all, piece, &got);
        const std::vector<Heard> expected = {Heard::registration, Heard::state_request,
                                             Heard::command, Heard::state_request};
        EXPECT_EQ(heard, expected) << "pieces of " << piece;
        EXPECT_EQ(std::memcmp(&got, &sent, sizeof sent), 0);
        EXPECT_FALSE(is_mid_record(talk));
    }
    Conversation talk = start_conversation();
    // Stops after the 4-byte greeting and the 240-byte registration, the same offsets used by the
    // cuts in ARecordCutShortIsMidRecord.
    hear_all(talk, std::vector<uint8_t>(all.begin(), all.begin() + 4 + 240), 7);
    const RegistrationRecord registration = heard_registration(talk);
    EXPECT_EQ(registration.team_name[0], u'm');
    EXPECT_EQ(slot_text(registration.hero_names[2], 20), "Hero3");
}

TEST(Conversation, FaultsAreNamed) {
    CommandRecord command{};
    const auto good = good_agent_bytes(command);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        Heard last;
        uint8_t offending;
    } cases[] = {
        {"wrong greeting", {0x6A, 0x00, 0x01, 0x00}, Heard::bad_greeting, 0x01},
        {"greeting as text", {'h', 'i'}, Heard::bad_greeting, 'h'},
        {"unknown byte",
         [&] {
             // 245 is the greeting, the registration and one request byte, so the 'x' arrives
             // where a request or marker byte is expected.
             auto b = std::vector<uint8_t>(good.begin(), good.begin() + 245);
             b.push_back('x');
             return b;
         }(),
         Heard::bad_byte, 'x'},
    };
    for (const auto& c : cases) {
        Conversation talk = start_conversation();
        const auto heard = hear_all(talk, c.bytes, 2);
        ASSERT_FALSE(heard.empty()) << c.what;
        EXPECT_EQ(heard.back(), c.last) << c.what;
        // offending is the byte that broke the stream: in 6A 00 01 00 the first two bytes are
        // accepted, so 01 is named.
        EXPECT_EQ(talk.offending, c.offending) << c.what;
    }
}

TEST(Conversation, ARecordCutShortIsMidRecord) {
    CommandRecord command{};
    const auto good = good_agent_bytes(command);
    const struct {
        size_t cut;
        bool mid;
    } cases[] = {{0, false},
                 {2, true},
                 {4 + 100, true},
                 {4 + 240, false},
                 {4 + 240 + 1, false},
                 {4 + 240 + 2, true},
                 {4 + 240 + 2 + 50, true},
                 {4 + 240 + 2 + 128, false}};
    // Cuts at 4+240 and 4+240+1 fall between records. At 4+240+2 the marker has been read and the
    // 128-byte command has begun, so the conversation is mid-record until all 128 bytes arrive.
    for (const auto& c : cases) {
        Conversation talk = start_conversation();
        hear_all(talk, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(c.cut)),
                 16);
        EXPECT_EQ(is_mid_record(talk), c.mid) << "cut after " << c.cut;
    }
}

TEST(Conversation, KeepsTheLastBytesReceived) {
    Conversation talk = start_conversation();
    std::vector<uint8_t> bytes = {0x6A, 0x00, 0x00, 0x00};
    hear_all(talk, bytes, 4);
    // The format is lowercase hex pairs separated by single spaces.
    EXPECT_EQ(last_bytes_hex(talk), "6a 00 00 00");
    std::vector<uint8_t> many(100);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i);
    // Bytes 0 to 99 overflow the window, so only the newest last_bytes_kept remain. At three
    // characters per byte, minus the final space, the text ends with 62 63, the hex for 98 and 99.
    hear_all(talk, many, 9);
    const std::string hex = last_bytes_hex(talk);
    EXPECT_EQ(hex.size(), static_cast<size_t>(last_bytes_kept * 3 - 1));
    EXPECT_EQ(hex.substr(hex.size() - 5), "62 63");
}

TEST(RegistrationText, Utf16SlotsBecomeUtf8) {
    const char16_t plain[20] = u"Hero1";
    EXPECT_EQ(slot_text(plain, 20), "Hero1");
    // U+00E9 becomes two bytes, U+4E2D three, and the surrogate pair D83D DE00 four.
    const char16_t wide[20] = {u'\u00e9', u'\u4e2d', 0xD83D, 0xDE00, 0};
    EXPECT_EQ(slot_text(wide, 20), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // A lone low surrogate becomes U+FFFD (EF BF BD), and the next character is still read.
    const char16_t lone[20] = {u'a', 0xDC00, u'b', 0};
    EXPECT_EQ(slot_text(lone, 20),
              "a\xEF\xBF\xBD"
              "b");
    // With no terminator, reading stops at the given slot count of 3.
    char16_t unterminated[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(slot_text(unterminated, 3), "abc");
}
