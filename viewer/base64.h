#pragma once
// Text embedded in a page goes in as base64: its alphabet holds no '<' or '&', so no text (a
// team name such as "</script>", or bytes that are not UTF-8) can end the script element that
// holds it or add markup, and the page's script gets back the exact bytes.
#include <cstdio>
#include <string_view>

// Writes `bytes` as padded base64 to `out`, a piece at a time, so that the page is never held
// whole. False when a write fails.
bool write_base64(std::FILE* out, std::string_view bytes);
