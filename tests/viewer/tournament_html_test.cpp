// The tournament page writer: the results must come back byte for byte from the page, whatever
// they hold; a link planted where the page goes is replaced, never written through; failures
// are reported, not passed off as a written page.
#include "viewer/tournament_html.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/viewer/page_text.h"

namespace {

namespace fs = std::filesystem;

struct TournamentHtmlTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tamo_tournament_test_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

// The text of the script element that holds the results, or a note that it is missing.
std::string embedded(const std::string& page) {
    const std::string open = "<script id=\"tournament-data\" type=\"application/octet-stream\">";
    const std::size_t from = page.find(open);
    if (from == std::string::npos) return "<no results element>";
    const std::size_t begin = from + open.size();
    return page.substr(begin, page.find("</script>", begin) - begin);
}

TEST_F(TournamentHtmlTest, EmbedsAnyResultsExactlyAndInert) {
    // Lengths 0..2 modulo 3 exercise every base64 tail; the rest would end the script element,
    // add markup or leave the marker behind if copied raw, with a NUL and bytes not UTF-8.
    const std::string hostile =
        "{\"agents\":[{\"label\":\"</script><img src=x onerror=alert(1)>\"}],"
        "\"problems\":[\"@TOURNAMENT_BASE64@ <!-- & \xff\xfe ]]>\"]}";
    for (const std::string& json :
         {std::string(), std::string("{"), std::string("{}"), std::string("{ }"), hostile,
          hostile + std::string(1, '\0') + "x"}) {
        const fs::path html = dir / "tournament.html";
        std::string error;
        ASSERT_TRUE(write_tournament_html(json, html.string(), error)) << error;
        const std::string page = read(html);
        EXPECT_EQ(from_base64(embedded(page)), json);
        // Only the page's own two script elements close, whatever the results hold.
        EXPECT_EQ(occurrences(page, "</script"), 2u);
        EXPECT_EQ(occurrences(page, "alert(1)"), 0u);
        EXPECT_EQ(occurrences(page, "@TOURNAMENT_BASE64@"), 0u);
        EXPECT_NE(page.find("<!DOCTYPE html>"), std::string::npos);
    }
}

TEST_F(TournamentHtmlTest, ReplacesAnEarlierPage) {
    const fs::path html = dir / "tournament.html";
    std::string error;
    ASSERT_TRUE(write_tournament_html("{\"tournament\":\"gauntlet\"}", html.string(), error));
    ASSERT_TRUE(write_tournament_html("{\"tournament\":\"round-robin\"}", html.string(), error));
    EXPECT_EQ(from_base64(embedded(read(html))), "{\"tournament\":\"round-robin\"}");
    // Nothing is left beside it: the page was written whole and then put in place.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TournamentHtmlTest, ReportsWhatCannotBeWritten) {
    struct Case {
        std::string what;
        fs::path page;
    };
    fs::create_directories(dir / "a-folder");
    const Case cases[] = {
        {"a page in a missing folder", dir / "no-such-dir" / "tournament.html"},
        {"a page where a folder stands", dir / "a-folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(write_tournament_html("{}", c.page.string(), error)) << c.what;
        EXPECT_NE(error.find(c.page.string()), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(fs::is_regular_file(c.page)) << c.what;
    }
}

#ifndef _WIN32
TEST_F(TournamentHtmlTest, ReplacesALinkPlantedAtThePageInsteadOfFollowingIt) {
    // A link to a file elsewhere, and a dangling link whose target would be created.
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim, std::ios::binary) << "keep me";
    struct Case {
        std::string what;
        fs::path target;
    };
    const Case cases[] = {
        {"a link to a file", victim},
        {"a dangling link", dir / "would-be-created.txt"},
    };
    for (const Case& c : cases) {
        const fs::path html = dir / "tournament.html";
        fs::remove(html);
        fs::create_symlink(c.target, html);
        std::string error;
        ASSERT_TRUE(write_tournament_html("{\"agents\":[]}", html.string(), error))
            << c.what << ": " << error;
        EXPECT_FALSE(fs::is_symlink(html)) << c.what;
        EXPECT_EQ(from_base64(embedded(read(html))), "{\"agents\":[]}") << c.what;
        EXPECT_EQ(read(victim), "keep me") << c.what;
        EXPECT_FALSE(fs::exists(dir / "would-be-created.txt")) << c.what;
    }
}
#endif

}  // namespace
