// Explanations for a recorded match: the replay's header names each seat's state and command
// streams (files beside it) and, when the host knew, the edition each seat ran; its result
// line says how many states each seat was sent.
#pragma once

#include <optional>
#include <string>

#include "explain/seat_explanation.h"

constexpr int32_t replay_seat_count = 2;

// The bytes the explanation lines may take in all, and the page budget that left them.
struct ExplanationRoom {
    int64_t bytes;
    int32_t budget_mb;
};

struct ReplaySeatReport {
    bool explained = false;
    Edition edition = Edition::homing;
    SeatCheck check;
    SeatReading reading;
    int64_t states_sent = -1;   // as the replay says; -1 when it does not (an older replay)
    std::string note;           // why the seat was not explained, for a person
    std::string commands_note;  // why its commands were not checked, when they were not
};

// Explains the seats of the replay at `replay_path`: those `editions` names or, when it names
// none, those whose edition the header names. Appends the explanation lines to `jsonl`, within
// `room`, shared among the seats by the records each has to read. False, with a message in
// `error`, when the replay's header cannot be read; a seat whose streams are missing or are
// not regular files inside the replay's folder is left out with a note.
bool explain_replay(const std::string& replay_path,
                    const std::optional<Edition> (&editions)[replay_seat_count],
                    const ExplanationRoom& room, std::string& jsonl,
                    ReplaySeatReport (&seats)[replay_seat_count], std::string& error);

// Whether a stream name from a header is a plain file name: no folder, no way out of the
// replay's own folder.
bool is_plain_file_name(const std::string& name);
