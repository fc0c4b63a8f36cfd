/*
 * Builds a Tally from results lines. A source is registered with begin_tally_source, and each of
 * its lines is parsed and handed to count_game. Labels get small numbers in the order they are
 * first seen, and each game is keyed in `seen` by its deal and seat labels, so a second copy is
 * reported as a duplicate or a conflict and never counted twice. A counted game joins the pairing
 * of its two labels. Problems go to tally.report when it is set, otherwise into tally.problems,
 * and are counted either way.
 */
#include "host/results/tally.h"

#include "host/results/results_line.h"

namespace {

uint64_t fnv1a(uint64_t hash, const void* bytes, size_t size) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    // 64-bit FNV-1a: each byte is XORed in, then the hash is multiplied by the FNV prime.
    for (size_t k = 0; k < size; ++k) hash = (hash ^ at[k]) * 0x100000001b3ull;
    return hash;
}

constexpr uint64_t fnv_offset = 0xcbf29ce484222325ull;

// What a copy of a game says: two copies that differ in any of it are not the same record.
uint64_t result_digest(const GameResult& game) {
    // Only the replay hash, the scores and the outcomes are covered, so copies that differ only in
    // timing or other fields have equal digests and count as the same record.
    uint64_t hash = fnv1a(fnv_offset, game.replay_hash.data(), game.replay_hash.size());
    hash = fnv1a(hash, game.score, sizeof game.score);
    const int32_t outcomes[seat_count] = {static_cast<int32_t>(game.outcome[0]),
                                          static_cast<int32_t>(game.outcome[1])};
    return fnv1a(hash, outcomes, sizeof outcomes);
}

std::string place(const Tally& tally, uint32_t source, int64_t line) {
    return tally.sources[source] + ":" + std::to_string(line);
}

void report(Tally& tally, std::string problem) {
    ++tally.problem_count;
    if (tally.report != nullptr) {
        tally.report(problem);
    } else {
        tally.problems.push_back(std::move(problem));
    }
}

// The key ignores argument order: pairing_key(3, 1) and pairing_key(1, 3) both give 3 | (1 << 32),
// so both seatings of two labels share one pairing.
uint64_t pairing_key(int32_t a, int32_t b) {
    const auto low = static_cast<uint32_t>(a < b ? a : b);
    const auto high = static_cast<uint32_t>(a < b ? b : a);
    return static_cast<uint64_t>(low) << 32 | high;
}

int32_t label_number(Tally& tally, const std::string& label) {
    // The proposed number is the current count of labels, so labels and programs grow together and
    // a label's number is its index in both.
    const auto [at, fresh] =
        tally.label_numbers.emplace(label, static_cast<int32_t>(tally.labels.size()));
    if (fresh) {
        tally.labels.push_back(label);
        tally.programs.push_back(TallyProgram{});
    }
    return at->second;
}

// A label stands for one program: a line that names another for it is refused, since a
// rebuild is a new agent and mixing the two would blur both.
bool same_programs(Tally& tally, const GameResult& game, const std::string& where) {
    for (int seat = 0; seat < seat_count; ++seat) {
        const auto known = tally.label_numbers.find(game.labels[seat]);
        if (game.programs[seat].empty() || known == tally.label_numbers.end()) continue;
        const TallyProgram& first = tally.programs[known->second];
        // The first program recorded for a label is the one that counts. A line naming no program
        // passes, and so does a label whose record has none.
        if (first.sha256.empty() || first.sha256 == game.programs[seat]) continue;
        report(tally, where + ": \"" + game.labels[seat] + "\" is the program " +
                          game.programs[seat].substr(0, 12) + "... here but " +
                          first.sha256.substr(0, 12) + "... at " +
                          place(tally, first.source, first.line) +
                          ": a rebuild is a new agent, give it a label of its own");
        return false;
    }
    return true;
}

void add_think_times(TallyPairing& pairing, const GameResult& game, const TallySlot& slot) {
    if (!game.timed) return;
    ++pairing.timed_games;
    for (int seat = 0; seat < seat_count; ++seat)
        add_turn_times(pairing.think[slot.labels[seat] == pairing.labels[0] ? 0 : 1],
                       game.think[seat]);
}

bool count_game(Tally& tally, const GameResult& game, uint32_t source, int64_t line) {
    const std::string where = place(tally, source, line);
    if (!same_programs(tally, game, where)) return false;
    // The slot holds the deal and the labels by seat, so the same two labels in swapped seats make
    // a different slot.
    TallySlot slot{game_key(game).deal, {}};
    for (int seat = 0; seat < seat_count; ++seat) {
        slot.labels[seat] = label_number(tally, game.labels[seat]);
        TallyProgram& program = tally.programs[slot.labels[seat]];
        // A label's program is recorded with the line that first names it, for the message
        // same_programs gives later.
        if (program.sha256.empty() && !game.programs[seat].empty())
            program = TallyProgram{game.programs[seat], source, line};
    }
    const TallyCopy copy{result_digest(game), source, line};
    const auto [first, fresh] = tally.seen.emplace(slot, copy);
    // A second copy never counts: equal digests give a duplicate notice, differing ones a
    // conflict, and in both cases the first copy stays.
    if (!fresh) {
        const std::string before = place(tally, first->second.source, first->second.line);
        const std::string seed = deal_text(slot.deal);
        if (first->second.digest == copy.digest) {
            report(tally, where + ": the same game as " + before + " (" + seed + "): counted once");
        } else {
            ++tally.conflicts;
            report(tally, where + ": the same game as " + before + " (" + seed +
                              ") with another result or replay hash: a conflict, only " + before +
                              " counts");
        }
        return false;
    }
    // The pairing's first label is the one that sat in agent0's seat in the game that created the
    // pairing.
    const int32_t under = slot.labels[game.agent0_seat];
    const auto [known, added] = tally.pairing_numbers.emplace(
        pairing_key(slot.labels[0], slot.labels[1]), static_cast<int32_t>(tally.pairings.size()));
    if (added)
        tally.pairings.push_back(
            TallyPairing{{under, slot.labels[1 - game.agent0_seat]}, {}, {}, 0});
    TallyPairing& pairing = tally.pairings[known->second];
    pairing.games.push_back(scored_game(game, tally.labels[pairing.labels[0]], source));
    add_think_times(pairing, game, slot);
    return true;
}

}  // namespace

size_t TallySlotHash::operator()(const TallySlot& slot) const {
    // Hashes each field of the deal and then both label numbers, so slots that compare equal get
    // equal hashes.
    uint64_t hash = fnv1a(fnv_offset, &slot.deal.seed, sizeof slot.deal.seed);
    hash = fnv1a(hash, &slot.deal.ticks, sizeof slot.deal.ticks);
    hash = fnv1a(hash, &slot.deal.turn_ms, sizeof slot.deal.turn_ms);
    hash = fnv1a(hash, &slot.deal.from_tick, sizeof slot.deal.from_tick);
    hash = fnv1a(hash, &slot.deal.from_hash, sizeof slot.deal.from_hash);
    return static_cast<size_t>(fnv1a(hash, slot.labels, sizeof slot.labels));
}

void begin_tally_source(Tally& tally, const std::string& name) {
    tally.sources.push_back(name);
}

void refuse_tally_source(Tally& tally, const std::string& why) {
    const std::string& name = tally.sources.back();
    // The source's name is put in front unless the reason already begins with "name:".
    report(tally, why.rfind(name + ":", 0) == 0 ? why : name + ": " + why);
}

void tally_line(Tally& tally, int64_t number, std::string_view text) {
    // One trailing carriage return is dropped, so files with CRLF line ends read alike. Blank
    // lines are skipped but keep their place in the numbering.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) return;
    // The line belongs to the source most recently begun.
    const auto source = static_cast<uint32_t>(tally.sources.size() - 1);
    GameResult game;
    std::string problem;
    if (!read_result_line(std::string(text), game, problem)) {
        report(tally, place(tally, source, number) + ": " + problem);
        return;
    }
    count_game(tally, game, source, number);
}

bool tally_game(Tally& tally, const GameResult& game, uint32_t source, int64_t line) {
    return count_game(tally, game, source, line);
}

void tally_text(Tally& tally, const std::string& name, std::string_view text) {
    begin_tally_source(tally, name);
    int64_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        tally_line(tally, ++number, text.substr(at, end - at));
        at = end + 1;
    }
}

int32_t find_label(const Tally& tally, const std::string& label) {
    const auto at = tally.label_numbers.find(label);
    return at == tally.label_numbers.end() ? -1 : at->second;
}

int32_t find_pairing(const Tally& tally, const std::string& a, const std::string& b) {
    const int32_t first = find_label(tally, a);
    const int32_t second = find_label(tally, b);
    // Returns -1 when either label is unknown or the two were never paired.
    if (first < 0 || second < 0) return -1;
    const auto at = tally.pairing_numbers.find(pairing_key(first, second));
    return at == tally.pairing_numbers.end() ? -1 : at->second;
}

bool tally_holds(const Tally& tally, const GameDeal& deal,
                 const std::string (&labels)[seat_count]) {
    TallySlot slot{deal, {find_label(tally, labels[0]), find_label(tally, labels[1])}};
    // A label with no number has played no game in the tally, so the deal cannot be held.
    return slot.labels[0] >= 0 && slot.labels[1] >= 0 && tally.seen.count(slot) > 0;
}
