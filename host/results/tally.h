// Results files gathered into series: the games of every pairing of labels found, each game
// once, whichever files and runs they come from. Lines are taken one at a time, so that what
// is held grows with the games kept, not with the bytes read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/results/game_result.h"

// The same game as the tally knows it: its deal and the labels by seat (as label numbers).
struct TallySlot {
    GameDeal deal;
    int32_t labels[seat_count];
    friend bool operator==(const TallySlot&, const TallySlot&) = default;
};
struct TallySlotHash {
    size_t operator()(const TallySlot& slot) const;
};

// Where a game was first read, and a digest of what that copy said (its replay hash,
// scores and outcomes): a later copy with another digest is a conflict, not a duplicate.
struct TallyCopy {
    uint64_t digest;
    uint32_t source;
    int64_t line;
};

// The games of two labels, whichever sat where. The first label is the first accepted game's
// agent0: the agent under test of a series.
struct TallyPairing {
    int32_t labels[seat_count];
    std::vector<ScoredGame> games;  // under_seat is the seat of labels[0]
    // The think times of the games that have them, summed per label (in the order of
    // `labels`): per pairing, not per game, so that the tally stays small.
    TurnTimes think[seat_count];
    int64_t timed_games;
};

// The program a label stood for where a line first named one (older lines name none).
struct TallyProgram {
    std::string sha256;
    uint32_t source;
    int64_t line;
};

struct Tally {
    std::vector<std::string> sources;  // their names, in the order given
    std::vector<std::string> labels;   // each once, in the order first accepted
    std::unordered_map<std::string, int32_t> label_numbers;
    std::vector<TallyProgram> programs;                     // by label number
    std::vector<TallyPairing> pairings;                     // in the order first accepted
    std::unordered_map<uint64_t, int32_t> pairing_numbers;  // by the two label numbers
    std::unordered_map<TallySlot, TallyCopy, TallySlotHash> seen;
    // Each problem ("name:line: what") goes to `report` as it is found, or when there is none
    // is kept in `problems`.
    void (*report)(const std::string& problem) = nullptr;
    std::vector<std::string> problems;
    int64_t problem_count = 0;  // every problem found
    int64_t conflicts = 0;
};

// A source's lines, each without its line end, numbered from 1; blank lines are skipped.
void begin_tally_source(Tally& tally, const std::string& name);
void tally_line(Tally& tally, int64_t number, std::string_view text);
// A problem with the source itself: "name: why" when `why` does not name it already.
void refuse_tally_source(Tally& tally, const std::string& why);

// A whole text as one source: its lines split at '\n' (a "\r\n" end is one end too).
void tally_text(Tally& tally, const std::string& name, std::string_view text);

// A game just played and written as line `line` of source `source`: counted as if read there.
// False, with the problem reported, when the tally refuses it.
bool tally_game(Tally& tally, const GameResult& game, uint32_t source, int64_t line);

// The pairing of two labels, or -1 when no game of theirs was counted; and its label number,
// or -1.
int32_t find_pairing(const Tally& tally, const std::string& a, const std::string& b);
int32_t find_label(const Tally& tally, const std::string& label);

// Whether the game of this deal with these labels by seat was counted.
bool tally_holds(const Tally& tally, const GameDeal& deal, const std::string (&labels)[seat_count]);
