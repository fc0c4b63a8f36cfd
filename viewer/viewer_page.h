#pragma once
// The viewer page (markup with its style and script inlined), generated at build time from the
// sources in this folder. It holds two placeholders, in this order: `viewer_replay_marker`
// where the replay goes and `viewer_explain_marker` where the explanations go.
#include <cstddef>

extern const char viewer_page[];
extern const std::size_t viewer_page_size;
inline constexpr char viewer_replay_marker[] = "@REPLAY_BASE64@";
inline constexpr char viewer_explain_marker[] = "@EXPLAIN_BASE64@";
