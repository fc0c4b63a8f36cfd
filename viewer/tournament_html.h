#pragma once
// Turns the results of a tournament (the JSON that `tamo_match --json` prints for it) into one
// self-contained HTML page: the rating list as a chart with the likelihood of superiority of
// neighbours, and the crosstable with links to the kept replays. Like the replay page, it
// fetches nothing and opens by double-click.
#include <string>

// Writes the page for `json` to `html_path`. The JSON is embedded as it is, unparsed, as
// base64; the page reads it and skips keys it does not know. The page is written beside its
// place and put there when whole: a link standing at `html_path` is replaced, never written
// through. False with a message in `error` when the page cannot be written.
bool write_tournament_html(const std::string& json, const std::string& html_path,
                           std::string& error);
