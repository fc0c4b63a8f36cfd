#pragma once
// A replay or its explanations is checked line by line before a page embeds it, with the JSON
// reader the tools read these files with: what the page then reads is what every tool reads
// (no line it must guess at, no key written twice that one reader takes first and another
// last). What the lines mean is the page's to check; it names a damaged field by its line.
#include <string>
#include <string_view>

// Whether every line of `text` is one JSON value, as the JSON reader reads it. A line of
// nothing but white space counts as none, as on the page. False at the first that is not,
// with "PATH:LINE: problem" in `error` (lines count from 1).
bool check_json_lines(std::string_view text, const std::string& path, std::string& error);
