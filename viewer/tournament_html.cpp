/*
 * Writes the tournament page by cutting its one placeholder out of the built-in page and putting
 * the JSON there as base64, all through write_replacing so the page appears only when whole.
 */
#include "viewer/tournament_html.h"

#include <cstdio>
#include <string_view>

#include "platform/file.h"
#include "viewer/base64.h"
#include "viewer/tournament_page.h"

bool write_tournament_html(const std::string& json, const std::string& html_path,
                           std::string& error) {
    // The build checked that the marker is there once.
    const std::string_view page(tournament_page, tournament_page_size);
    const std::size_t data_at = page.find(tournament_data_marker);
    const std::string_view before = page.substr(0, data_at);
    // sizeof includes the marker's nul, hence - 1; the marker itself is not written.
    const std::string_view after = page.substr(data_at + sizeof tournament_data_marker - 1);

    return platform::write_replacing(
        html_path,
        [&](std::FILE* out) {
            return std::fwrite(before.data(), 1, before.size(), out) == before.size() &&
                   write_base64(out, json) &&
                   std::fwrite(after.data(), 1, after.size(), out) == after.size();
        },
        error);
}
