#pragma once
// The tournament page (markup with its style and script inlined), generated at build time from
// tournament.html, tournament.css and tournament.js. It holds one placeholder,
// `tournament_data_marker`, where the event's JSON goes.
#include <cstddef>

extern const char tournament_page[];
extern const std::size_t tournament_page_size;
inline constexpr char tournament_data_marker[] = "@TOURNAMENT_BASE64@";
