// The replay page writer: the replay and the explanations must come back byte for byte from
// the page, whatever they hold, and failures must be reported, not passed off as a written
// page.
#include "viewer/replay_html.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ReplayHtmlTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tamo_viewer_test_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string from_base64(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t v = alphabet.find(c);
        if (v == std::string::npos) continue;  // '=' padding
        bits = bits << 6 | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xff);
        }
    }
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The text of the page's script element with this id.
std::string embedded(const std::string& page, const std::string& id) {
    const std::string open = "<script id=\"" + id + "\" type=\"application/octet-stream\">";
    const std::size_t from = page.find(open);
    if (from == std::string::npos) return "<no element " + id + ">";
    const std::size_t begin = from + open.size();
    return page.substr(begin, page.find("</script>", begin) - begin);
}

TEST_F(ReplayHtmlTest, EmbedsAnyReplayExactlyAndInert) {
    // Lengths 0..2 modulo 3 exercise every base64 tail; the rest is text that would end the
    // script element or add markup if copied raw, a NUL and bytes that are not UTF-8.
    const std::string hostile =
        "{\"type\":\"header\",\"teams\":[{\"team_name\":\"</script><script>alert(1)</script>\"}]}\n"
        "<!-- & \xff\xfe ]]>";
    for (const std::string& replay :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"), hostile,
          hostile + std::string(1, '\0') + "x"}) {
        // Without explanations, and with explanations as hostile as the replay (with the
        // other marker's name in them too).
        for (const std::string& explanations :
             {std::string(), replay + "@REPLAY_BASE64@@EXPLAIN_BASE64@" + hostile}) {
            const std::string jsonl = write("replay.jsonl", replay);
            const std::string html = (dir / "replay.html").string();
            std::string error;
            ASSERT_TRUE(write_replay_html(jsonl, html, error, explanations)) << error;
            const std::string page = read(html);
            EXPECT_EQ(from_base64(embedded(page, "replay-data")), replay);
            EXPECT_EQ(from_base64(embedded(page, "explain-data")), explanations);
            // Only the page's own three script elements close, whatever the texts hold.
            EXPECT_EQ(occurrences(page, "</script"), 3u);
            EXPECT_EQ(occurrences(page, "alert(1)"), 0u);
            EXPECT_EQ(occurrences(page, "@REPLAY_BASE64@"), 0u);
            EXPECT_EQ(occurrences(page, "@EXPLAIN_BASE64@"), 0u);
        }
    }
}

TEST_F(ReplayHtmlTest, ReportsWhatCannotBeReadOrWritten) {
    struct Case {
        std::string replay;
        std::string page;
        std::string message;
    };
    const std::string good = write("good.jsonl", "{}\n");
    const Case cases[] = {
        {(dir / "missing.jsonl").string(), (dir / "out.html").string(), "cannot read replay"},
        {dir.string(), (dir / "out2.html").string(), "cannot read replay"},
        {good, (dir / "no-such-dir" / "out.html").string(), "cannot create"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(write_replay_html(c.replay, c.page, error)) << c.replay;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(c.page)) << c.page;
    }
}

}  // namespace
