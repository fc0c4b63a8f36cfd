// Records exchanged with the match host, byte for byte as they cross the pipe.
// All multi-byte numbers are little-endian; both our targets are x86-64.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "the pipe records are little-endian");

struct Vec2 {
    double x;
    double y;
};

// Euclidean distance: the square root of the summed squared differences, in this order, so
// that every build gets the same bits. A NaN coordinate gives NaN, which no comparison selects.
inline double distance_between(Vec2 a, Vec2 b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

struct HeroRecord {
    Vec2 pos;
    uint8_t homebound;  // any nonzero value means set
    uint8_t reserved_17[7];
    int32_t status;
    uint8_t reserved_28[4];
    int32_t ready;
    uint8_t reserved_36[60];
};

constexpr int hero_count = 3;
constexpr int obstacle_capacity = 130;  // room in the record, bytes 720 to 2799

struct WorldState {
    int32_t tick;
    uint8_t reserved_4[4];
    HeroRecord heroes[hero_count];
    HeroRecord rivals[hero_count];
    Vec2 home_point;
    Vec2 rival_home_point;
    Vec2 linked_points[hero_count];
    Vec2 extra_points[hero_count];
    int32_t obstacle_count;
    uint8_t reserved_716[4];
    Vec2 obstacles[obstacle_capacity];
    uint8_t reserved_2800[8];
};

constexpr int extras_per_hero = 5;

struct CommandRecord {
    int32_t orders[hero_count];
    uint8_t reserved_12[4];
    Vec2 targets[hero_count];
    int32_t extras[hero_count][extras_per_hero];
    uint8_t reserved_124[4];
};

struct RegistrationRecord {
    char16_t team_name[20];
    char16_t hero_names[hero_count][20];
    char16_t contact[40];
};

static_assert(sizeof(Vec2) == 16);
static_assert(sizeof(HeroRecord) == 96);
static_assert(offsetof(HeroRecord, homebound) == 16);
static_assert(offsetof(HeroRecord, status) == 24);
static_assert(offsetof(HeroRecord, ready) == 32);
static_assert(sizeof(WorldState) == 2808);
static_assert(offsetof(WorldState, heroes) == 8);
static_assert(offsetof(WorldState, rivals) == 296);
static_assert(offsetof(WorldState, home_point) == 584);
static_assert(offsetof(WorldState, rival_home_point) == 600);
static_assert(offsetof(WorldState, linked_points) == 616);
static_assert(offsetof(WorldState, extra_points) == 664);
static_assert(offsetof(WorldState, obstacle_count) == 712);
static_assert(offsetof(WorldState, obstacles) == 720);
static_assert(sizeof(CommandRecord) == 128);
static_assert(offsetof(CommandRecord, targets) == 16);
static_assert(offsetof(CommandRecord, extras) == 64);
static_assert(sizeof(RegistrationRecord) == 240);
static_assert(offsetof(RegistrationRecord, hero_names) == 40);
static_assert(offsetof(RegistrationRecord, contact) == 160);
// Records are sent and received as raw bytes.
static_assert(std::is_trivially_copyable_v<WorldState> &&
              std::is_trivially_copyable_v<CommandRecord>);
static_assert(std::is_trivially_copyable_v<RegistrationRecord>);

// Messages on the pipe.
constexpr uint8_t greeting_bytes[4] = {0x6A, 0x00, 0x00, 0x00};
constexpr uint8_t state_request_byte = 0x72;   // 'r'
constexpr uint8_t command_marker_byte = 0x77;  // 'w'

// Order codes in CommandRecord::orders.
constexpr int32_t order_run = 0;     // straight at the target (sent with a rival's position)
constexpr int32_t order_travel = 1;  // towards a waypoint; the only code that asks for a route
constexpr int32_t order_strike = 4;  // travel and strike the nearest rival in reach

// Option slots in CommandRecord::extras.
constexpr int32_t option_default = 5;  // every slot, unless a tactic says otherwise
constexpr int32_t option_skill = 3;    // slot 0: use the hero's skill

// The control block: a named shared-memory block whose first byte steers the agent.
constexpr int control_block_size = 4096;
constexpr uint8_t signal_suspend = 'S';
constexpr uint8_t signal_resume = 'R';
constexpr uint8_t signal_end = 'E';

// A match id names a pipe and a shared-memory object, so only 1 to 85 letters, digits, '-'
// and '_' are accepted: nothing in it can reach a path separator or another namespace.
// Templated on the character type, so that an id in UTF-16 is held to the same rule.
constexpr int max_match_id_length = 85;

template <typename Char>
constexpr bool is_valid_match_id(const Char* match_id) {
    int length = 0;
    for (; match_id[length] != 0; ++length) {
        const Char c = match_id[length];
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (length == max_match_id_length || !allowed) return false;
    }
    return length > 0;
}

// "\\.\pipe\TAMO" + id + "\" with its terminator fits this many characters.
constexpr int pipe_name_capacity = 100;
// The pipe that the agent of `match_id` opens and its host serves. False (and no name) when
// the id is refused.
bool make_pipe_name(const char* match_id, char (&name)[pipe_name_capacity]);

// The control block's name: the id up to its first '-'. The two agents of one match (ids
// <match>-0 and <match>-1) share the block <match>. False (and no name) when the id is refused.
constexpr int control_block_name_capacity = max_match_id_length + 1;
bool make_control_block_name(const char* match_id, char (&name)[control_block_name_capacity]);

constexpr const char16_t* contact_address = u"bots@tamo-agent.dev";

constexpr int text_length(const char16_t* text) {
    int n = 0;
    while (text[n] != u'\0') ++n;
    return n;
}
// Every text must leave room for its terminator in its slot.
static_assert(text_length(contact_address) <= 39);

// Fills the five texts of the registration; touches no unit behind a terminator.
void fill_registration(RegistrationRecord& record);

// The number of obstacle entries to read: a count of zero or less means none, and a
// count above the record's room is clamped so that nothing reads past the record.
inline int32_t usable_obstacle_count(const WorldState& state) {
    if (state.obstacle_count <= 0) return 0;
    return state.obstacle_count > obstacle_capacity ? obstacle_capacity : state.obstacle_count;
}
