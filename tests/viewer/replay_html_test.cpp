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

#include "tests/viewer/page_text.h"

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
    // script element or add markup if copied raw, a NUL and bytes that are not UTF-8. The
    // long one is written in more than one piece.
    const std::string hostile =
        "{\"type\":\"header\",\"teams\":[{\"team_name\":\"</script><script>alert(1)</script>\"}]}\n"
        "<!-- & \xff\xfe ]]>";
    std::string long_text;
    for (int k = 0; long_text.size() < 100'000; ++k) long_text += static_cast<char>(k * 7 % 256);
    for (const std::string& replay :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"), hostile,
          hostile + std::string(1, '\0') + "x", long_text}) {
        // Without explanations, and with explanations as hostile as the replay (with the
        // other marker's name in them too).
        for (const std::string& explanations :
             {std::string(), replay + "@REPLAY_BASE64@@EXPLAIN_BASE64@" + hostile}) {
            const std::string html = (dir / "replay.html").string();
            std::string error;
            ASSERT_TRUE(write_replay_html(replay, html, explanations, error)) << error;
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
        std::string path;
        PageInput input;
        std::string message;
    };
    const std::string missing = (dir / "missing.jsonl").string();
    const std::string big =
        write("big.jsonl", "{\"type\":\"header\",\"pad\":\"" + std::string(800'000, 'r') + "\"}\n");
    const Case cases[] = {
        {missing, PageInput::unreadable, missing + ": "},
        {dir.string(), PageInput::unreadable, dir.string() + ": is a folder"},
        // Its base64 alone, about 1.07 MB, passes a budget of 1 MB.
        {big, PageInput::too_large, big + ": too large for a page within 1 MB"},
        // Read, but a line is not JSON: the page would read it otherwise than the tools do.
        {write("cut.jsonl", "{\"type\":\"header\"}\n{\"type\":\"ti"), PageInput::damaged,
         (dir / "cut.jsonl").string() + ":2: unterminated string at column 12"},
        {write("twice.jsonl", "{\"type\":\"header\",\"seed\":1,\"seed\":2}\n"), PageInput::damaged,
         (dir / "twice.jsonl").string() + ":1: duplicate key \"seed\" at column 27"},
    };
    for (const Case& c : cases) {
        std::string replay = "left over";
        std::string error;
        EXPECT_EQ(read_replay_for_page(c.path, 1, replay, error), c.input) << c.path;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_TRUE(replay.empty());
    }
    // A ready explain.jsonl is checked as a replay is.
    std::string explanations = "left over";
    std::string refused;
    const std::string twice = (dir / "twice.jsonl").string();
    EXPECT_EQ(read_explanations_for_page(twice, 1'000'000, 1, explanations, refused),
              PageInput::damaged);
    EXPECT_EQ(refused, twice + ":1: duplicate key \"seed\" at column 27");
    EXPECT_TRUE(explanations.empty());
    std::string error;
    const std::string page = (dir / "no-such-dir" / "out.html").string();
    EXPECT_FALSE(write_replay_html("{}\n", page, "", error));
    EXPECT_NE(error.find(page), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(page));
}

// The explanations' room is exactly what keeps the page within its budget: the largest
// explanations that are let in give a page within it, three bytes more would pass it.
TEST_F(ReplayHtmlTest, ThePageStaysWithinItsBudget) {
    struct Case {
        int32_t budget_mb;
        size_t replay_bytes;
    };
    const Case cases[] = {{1, 0}, {1, 1}, {1, 2}, {1, 600'000}, {2, 1'000'000}};
    // The files are digits: one JSON number, a line the reads let in, of any length.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.budget_mb << " MB, replay " << c.replay_bytes);
        const std::string jsonl = write("replay.jsonl", std::string(c.replay_bytes, '1'));
        std::string replay, error;
        ASSERT_EQ(read_replay_for_page(jsonl, c.budget_mb, replay, error), PageInput::read)
            << error;
        const int64_t room = room_for_explanations(c.budget_mb, replay.size());
        ASSERT_GT(room, 0);
        const std::string html = (dir / "page.html").string();
        ASSERT_TRUE(write_replay_html(replay, html, std::string(room, 'e'), error)) << error;
        const auto size = static_cast<int64_t>(fs::file_size(html));
        EXPECT_LE(size, page_budget_bytes(c.budget_mb));
        ASSERT_TRUE(write_replay_html(replay, html, std::string(room + 3, 'e'), error)) << error;
        EXPECT_GT(static_cast<int64_t>(fs::file_size(html)), page_budget_bytes(c.budget_mb));

        // A ready explain.jsonl is let in up to the room, and refused past it.
        const std::string ready = write("ready.jsonl", std::string(room, '2'));
        std::string explanations;
        EXPECT_EQ(read_explanations_for_page(ready, room, c.budget_mb, explanations, error),
                  PageInput::read);
        EXPECT_EQ(explanations.size(), static_cast<size_t>(room));
        EXPECT_EQ(read_explanations_for_page(ready, room - 1, c.budget_mb, explanations, error),
                  PageInput::too_large);
        EXPECT_NE(error.find("too large for a page within " + std::to_string(c.budget_mb) + " MB"),
                  std::string::npos)
            << error;
    }
}

#ifndef _WIN32
// A link planted where the page goes is replaced by the page; what it pointed to is untouched.
TEST_F(ReplayHtmlTest, APlantedLinkIsReplacedNotWrittenThrough) {
    const std::string target = write("target.txt", "not yours");
    const fs::path page = dir / "replay.html";
    fs::create_symlink(target, page);
    std::string error;
    ASSERT_TRUE(write_replay_html("{}\n", page.string(), "", error)) << error;
    EXPECT_EQ(read(target), "not yours");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page)));
    EXPECT_EQ(from_base64(embedded(read(page.string()), "replay-data")), "{}\n");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

    // A replay that is a link is refused, naming it.
    const fs::path linked = dir / "linked.jsonl";
    fs::create_symlink(target, linked);
    std::string replay;
    EXPECT_EQ(read_replay_for_page(linked.string(), 32, replay, error), PageInput::unreadable);
    EXPECT_EQ(error, linked.string() + ": is a symbolic link");
}
#endif

}  // namespace
