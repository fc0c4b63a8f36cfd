#pragma once
// Turns a recorded match (replay.jsonl) into one self-contained HTML page that plays it back
// in any current browser: the viewer's markup, style and script are built into this library,
// and the replay travels inside the page, so the file works offline and by double-click.
#include <string>
#include <string_view>

// Writes the page for the replay at `jsonl_path` to `html_path`. The replay is embedded as it
// is, unparsed: a damaged replay still gives a page, which then says what is wrong with it.
// `explanations` is explain.jsonl text to embed beside the replay, also unparsed (the page
// skips damaged lines of it); empty gives the page without explanations.
// Returns false with a message in `error` when the replay cannot be read or the page cannot
// be written.
bool write_replay_html(const std::string& jsonl_path, const std::string& html_path,
                       std::string& error, std::string_view explanations = {});

// Reads a whole file as bytes; false when it cannot be read (missing, a directory, ...).
bool read_whole_file(const std::string& path, std::string& bytes);
