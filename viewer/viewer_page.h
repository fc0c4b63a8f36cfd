#pragma once
// The viewer page (markup with its style and script inlined), generated at build time from the
// sources in this folder. It holds one placeholder, `viewer_replay_marker`, where the replay goes.
#include <cstddef>

extern const char viewer_page[];
extern const std::size_t viewer_page_size;
inline constexpr char viewer_replay_marker[] = "@REPLAY_BASE64@";
