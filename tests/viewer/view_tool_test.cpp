// tamo_view end to end on replays whose folders other people may have tampered with: what it
// reads, what it refuses, what it says and the code it exits with; and its page within the
// budget it is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "tests/built_tool_path.h"
#include "tests/explain/recorded_match.h"
#include "tests/viewer/page_text.h"

namespace fs = std::filesystem;

namespace {

// The tool's location comes from the TAMO_VIEW_PATH macro, resolved by built_tool_path.
std::string tool_path() {
    return built_tool_path(TAMO_VIEW_PATH);
}

// One run of the tool: its exit code and everything it wrote to standard output and standard
// error.
struct ToolRun {
    int exit_code;
    std::string out;
    std::string err;
};

// Counts occurrences of `what`, overlapping ones included, since each search resumes one byte past
// the last match. With a turn-line prefix it counts turn lines; with "\n" it counts lines of
// output.
size_t lines_with(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ViewTool : public ::testing::Test {
  protected:
    // Two random_device draws name the folder, so separate runs do not share or delete each
    // other's files.
    void SetUp() override {
        std::random_device random;
        dir = fs::path(::testing::TempDir()) /
              ("tamo_view_" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(dir);
    }
    // The outside file lies beside the folder, not in it, so remove_all(dir) alone would leave it
    // behind.
    void TearDown() override {
        fs::remove_all(dir);
        fs::remove(outside());
    }

    // A file beside the test's folder, out of the replay's reach.
    fs::path outside() const { return dir.string() + ".outside"; }

    // Runs the tool with `arguments`, each a word of its own, in quotes.
    ToolRun view(const std::vector<std::string>& arguments) const {
        // Output is redirected into files in the test's folder and read back after the run.
        const std::string out = (dir / "tool.out").string();
        const std::string err = (dir / "tool.err").string();
        std::string command;
        // Each argument is wrapped in quotes so a path with spaces stays one word for the shell.
        command.append("\"").append(tool_path()).append("\"");
        for (const std::string& word : arguments) command.append(" \"").append(word).append("\"");
        command.append(" >\"").append(out).append("\" 2>\"").append(err).append("\"");
#ifdef _WIN32
        command = "\"" + command + "\"";  // cmd.exe strips one outer pair of quotes
#endif
        // std::system runs the command through the shell and waits for it.
        const int status = std::system(command.c_str());
        ToolRun run;
#ifdef _WIN32
        // On Windows the value from std::system is taken as the exit code directly.
        run.exit_code = status;
#else
        // On POSIX the status is decoded with WIFEXITED and WEXITSTATUS; a run that did not exit
        // normally, such as one killed by a signal, gives -1.
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        run.out = read(out);
        run.err = read(err);
        // Removing the captures afterwards keeps one run's output from being read as the next
        // run's.
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    fs::path dir;
};

// One way a replay's folder may have been made or tampered with, and what tamo_view must do
// with it: seat 0 (homing) is explained from s0.states, its 10 states sent (unless the case
// says otherwise), into explain.jsonl and replay.html.
struct Hostile {
    const char* name;
    void (*plant)(const fs::path& dir, const fs::path& outside);
    // The count of states the replay says were sent; -1 is used for the case of a replay without
    // counts.
    int64_t states_sent;
    // 1 when turns were lost, 0 when everything that was read could be explained.
    int exit_code;
    const char* says;       // on standard error, or "" for nothing there
    int turns;              // turn lines saved
    const char* unchanged;  // a file outside that must keep its bytes, or "" for none
};

// Writes s0.states as `records` whole records, then `extra_bytes` bytes of 0x01 that make a
// trailing partial record.
void plain_stream(const fs::path& dir, int records, size_t extra_bytes) {
    write_bytes((dir / "s0.states").string(),
                as_bytes(field_states(records, false)) + std::string(extra_bytes, '\x01'));
}

// The cases that need symbolic links or FIFOs are built only where those exist, outside Windows.
const Hostile hostile_cases[] = {
    {"a stream cut off in the middle of a record",
     [](const fs::path& dir, const fs::path&) { plain_stream(dir, 10, 100); }, 11, 1,
     "s0.states: trailing partial record of 100 bytes after 10 whole records (a record is 2808 "
     "bytes); the 10 turns before it are explained",
     10, ""},
    {"a stream cut off, from a replay without counts",
     [](const fs::path& dir, const fs::path&) { plain_stream(dir, 10, 100); }, -1, 1,
     "trailing partial record of 100 bytes after 10 whole records", 10, ""},
    {"a stream longer than what was sent",
     [](const fs::path& dir, const fs::path&) { plain_stream(dir, 10, 100); }, 6, 0,
     "seat 0: the stream holds more than the 6 states the replay says were sent; the rest was "
     "not read",
     6, ""},
    {"a stream shorter than what was sent",
     [](const fs::path& dir, const fs::path&) { plain_stream(dir, 10, 0); }, 12, 1,
     "s0.states: the stream ends after 10 of the 12 states the replay says were sent", 10, ""},
    {"a stream as it was sent",
     [](const fs::path& dir, const fs::path&) { plain_stream(dir, 10, 0); }, 10, 0, "", 10, ""},
    {"no stream at all", [](const fs::path&, const fs::path&) {}, 10, 1,
     "seat 0: not explained: state stream not read: ", 0, ""},
#ifndef _WIN32
    {"a stream that links out of the folder to a private file",
     [](const fs::path& dir, const fs::path& outside) {
         // The outside file can be read only by its owner, and the link reaches it from inside the
         // folder; the tool must refuse the link rather than read through it.
         write_bytes(outside.string(), as_bytes(field_states(3, false)));
         fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
         fs::create_symlink(outside, dir / "s0.states");
     },
     10, 1, "s0.states: is a symbolic link", 0, "outside"},
    {"a stream that links to a device that never ends",
     [](const fs::path& dir, const fs::path&) {
         // If followed, this link would give endless bytes, so it must be refused as a link before
         // anything is read.
         fs::create_symlink("/dev/zero", dir / "s0.states");
     },
     10, 1, "s0.states: is a symbolic link", 0, ""},
    {"a stream that is a FIFO nobody writes to",
     [](const fs::path& dir, const fs::path&) {
         // Opening a FIFO with no writer to read it would block, so the tool must refuse it by its
         // kind.
         ASSERT_EQ(mkfifo((dir / "s0.states").c_str(), 0600), 0);
     },
     10, 1, "s0.states: is a FIFO", 0, ""},
    {"a page planted as a link to another file",
     [](const fs::path& dir, const fs::path& outside) {
         // A full stream is written, so the only trouble is the link; the run must exit 0, replace
         // the link with a regular page and leave the outside file as it was.
         plain_stream(dir, 10, 0);
         write_bytes(outside.string(), "outside");
         fs::create_symlink(outside, dir / "replay.html");
     },
     10, 0, "", 10, "outside"},
    {"explanations planted as a link to another file",
     [](const fs::path& dir, const fs::path& outside) {
         // As for the page: the saved explanations must replace the link, not write through it.
         plain_stream(dir, 10, 0);
         write_bytes(outside.string(), "outside");
         fs::create_symlink(outside, dir / "explain.jsonl");
     },
     10, 0, "", 10, "outside"},
#endif
};

TEST_F(ViewTool, HostileFoldersGiveAPageOfWhatCouldBeExplainedAndSaySo) {
    for (const Hostile& c : hostile_cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder and no outside file, so no file planted by an
        // earlier case can affect it.
        fs::remove_all(dir);
        fs::remove(outside());
        fs::create_directories(dir);
        c.plant(dir, outside());
        // The outside file's bytes are taken before the run and compared at the end for the cases
        // that name it.
        const std::string kept = fs::exists(outside()) ? read(outside()) : "";
        // The replay is written after planting so that the case's sent count is the one the tool
        // reads.
        write_bytes((dir / "replay.jsonl").string(), replay_text({c.states_sent, 0}));
        const ToolRun run = view({(dir / "replay.jsonl").string(), "--explain", "0=homing",
                                  "--save-explanations", (dir / "explain.jsonl").string()});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        // An empty `says` means standard error must hold nothing at all.
        if (*c.says == '\0') {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
        // A failing exit must still say the page was written without the lost turns.
        if (c.exit_code != 0) {
            EXPECT_NE(run.err.find("the page was written without the turns that could not be"),
                      std::string::npos)
                << run.err;
        }
        // The page and the explanations are written whatever was lost, as regular files.
        const fs::path page = dir / "replay.html";
        EXPECT_NE(run.out.find(page.string()), std::string::npos) << run.out;
        // symlink_status looks at the path itself, so a link left in place would not pass as a
        // regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "explain.jsonl")));
        const std::string explanations = read(dir / "explain.jsonl");
        // The saved explanations hold exactly the expected number of turn lines: for example, 10
        // for a cut stream and 6 when only 6 states were sent.
        EXPECT_EQ(lines_with(explanations, "{\"type\":\"turn\""), static_cast<size_t>(c.turns));
        // The summary line is checked only when some turns were explained.
        if (c.turns > 0) {
            EXPECT_NE(run.out.find("seat 0: " + std::to_string(c.turns) + " turns explained"),
                      std::string::npos)
                << run.out;
        }
        if (*c.unchanged != '\0') {
            EXPECT_EQ(read(outside()), kept);
        }
    }
}

// A boxed-in seat, its trees at the node limit every turn, within budgets large and small.
TEST_F(ViewTool, ThePageStaysWithinItsBudgetAndSaysWhatWasThinned) {
    constexpr int turns = 100;
    // The stream holds 100 states and the replay says 100 were sent, so no turn is lost in either
    // case.
    write_bytes((dir / "s0.states").string(), as_bytes(field_states(turns, true)));
    write_bytes((dir / "replay.jsonl").string(), replay_text({turns, 0}));
    struct Case {
        int budget_mb;
        bool thinned;
    };
    // 32 MB is expected to hold the trees whole; 1 MB is expected to force thinning.
    for (const Case& c : {Case{32, false}, Case{1, true}}) {
        SCOPED_TRACE(c.budget_mb);
        const ToolRun run = view({(dir / "replay.jsonl").string(), "--explain", "0=homing",
                                  "--page-budget", std::to_string(c.budget_mb),
                                  "--save-explanations", (dir / "explain.jsonl").string()});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("seat 0: 100 turns explained (homing)"), std::string::npos)
            << run.out;
        // A budget counts MB as 1000 * 1000 bytes, so 1 MB allows a page of at most 1,000,000
        // bytes.
        EXPECT_LE(static_cast<int64_t>(fs::file_size(dir / "replay.html")),
                  int64_t{c.budget_mb} * 1000 * 1000);
        const std::string explanations = read(dir / "explain.jsonl");
        // Thinning keeps every turn line: all 100 remain in both cases.
        EXPECT_EQ(lines_with(explanations, "{\"type\":\"turn\""), static_cast<size_t>(turns));
        const std::string thinned = ",\"thinned\":{\"tree_cap\":";
        // The thinned marker must appear exactly when the case expects thinning, and must be
        // absent at 32 MB.
        EXPECT_EQ(explanations.find(thinned) != std::string::npos, c.thinned)
            << explanations.substr(0, 200);
        const std::string note = "seat 0: search trees thinned to as few as ";
        EXPECT_EQ(run.out.find(note) != std::string::npos, c.thinned) << run.out;
        if (c.thinned) {
            // The thinned note records the budget that caused it.
            EXPECT_NE(explanations.find("\"budget_mb\":1}}\n"), std::string::npos);
            EXPECT_NE(run.out.find("nodes to keep the page within 1 MB (--page-budget)"),
                      std::string::npos)
                << run.out;
        }
    }
}

// A line the tools cannot read as JSON would be read otherwise by the page (a key written
// twice, say, which the page's reader takes the last of): the replay, or a ready explain.jsonl,
// is refused with its file and line, and no page is written.
TEST_F(ViewTool, ALineThatIsNotJsonIsRefusedWithItsFileAndLine) {
    const std::string good = replay_text({10, 0});
    // The header line with its newline, used to build a replay with a bad second line.
    const std::string header_end = good.substr(0, good.find('\n') + 1);
    std::string twice = good;
    // A second "format" key is inserted right after the first, so the header line holds the same
    // key twice.
    twice.insert(twice.find("\"format\":1,") + 11, "\"format\":2,");
    const std::string replay = (dir / "replay.jsonl").string();
    const std::string explain = (dir / "explain.jsonl").string();
    const struct {
        const char* what;
        std::string replay;
        std::string explanations;  // a ready explain.jsonl to embed, or "" for none
        std::vector<std::string> options;
        std::string says;
    } cases[] = {
        {"a header with a key twice",
         twice,
         "",
         {},
         replay + ":1: duplicate key \"format\" at column 29"},
        {"the same, when asked to explain it",
         twice,
         "",
         {"--explain", "0=homing"},
         replay + ":1: duplicate key \"format\" at column 29"},
        {"a line that is not JSON",
         header_end + "not a tick\n" + good.substr(header_end.size()),
         "",
         {},
         replay + ":2: unknown word at column 1"},
        {"a replay cut in the middle of its last line",
         good.substr(0, good.size() - 5),
         "",
         {},
         replay + ":3: expected a value at column "},
        {"explanations with a line cut short",
         good,
         "{\"type\":\"seat\",\"seat\":0}\n{\"type\":\"turn\",\"seat\":0,\"ti\n",
         {"--explanations", explain},
         explain + ":2: unterminated string at column 28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The page is removed first, so the check at the end shows this run wrote none.
        fs::remove(dir / "replay.html");
        write_bytes(replay, c.replay);
        // A ready explain.jsonl is written only for the case that supplies one.
        if (!c.explanations.empty()) write_bytes(explain, c.explanations);
        std::vector<std::string> arguments = {replay};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = view(arguments);
        EXPECT_EQ(run.exit_code, 1);
        // rfind at position 0 tests that standard error starts with the prefixed message.
        EXPECT_EQ(run.err.rfind("tamo_view: " + c.says, 0), 0u) << run.err;
        // The refusal must be the only line on standard error.
        EXPECT_EQ(lines_with(run.err, "\n"), 1u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(dir / "replay.html"));
    }
    // The good replay gives its page.
    write_bytes(replay, good);
    const ToolRun run = view({replay});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "replay.html"));
}

// An agent's drawings that would take the page past its budget are thinned, the last first,
// and the tool and the page say how many went.
TEST_F(ViewTool, DrawingsPastTheBudgetAreThinnedAndSaidSo) {
    // 20000 drawings for seat 1, with the header's kept count matching them.
    std::string drawings =
        "{\"type\":\"drawings\",\"seat\":1,\"kept\":20000,\"refused\":0,"
        "\"malformed\":0,\"dropped\":0,\"drawings\":[";
    for (int k = 0; k < 20000; ++k) {
        drawings += k > 0 ? ",[" : "[";
        // k / 16 puts 16 drawings on each tick, so tick 0 holds the first 16.
        drawings += std::to_string(k / 16);
        drawings += ",\"text\",\"yellow\",-1234.5678,8765.4321,\"a note of some length\"]";
    }
    drawings += "]}\n";
    // A replay of no states, with the drawings line placed just before the result line so that the
    // result stays last.
    const std::string replay = replay_text({0, 0});
    const size_t result = replay.find("{\"type\":\"result\"");
    write_bytes((dir / "replay.jsonl").string(),
                replay.substr(0, result) + drawings + replay.substr(result));
    // The replay itself must exceed 1 MB, or a 1 MB budget would need no thinning.
    ASSERT_GT(fs::file_size(dir / "replay.jsonl"), 1'000'000u);
    const ToolRun run = view({(dir / "replay.jsonl").string(), "--page-budget", "1"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find(" drawings left out, the last first, to keep the page within 1 MB "
                           "(--page-budget)"),
              std::string::npos)
        << run.out;
    // The text after "seat 1: " starts with the count of drawings left out, which stoll reads
    // below.
    const std::string said = run.out.substr(run.out.find("seat 1: ") + 8);
    const std::string page = read(dir / "replay.html");
    EXPECT_LE(page.size(), 1'000'000u);
    EXPECT_NE(page.find("tamo"), std::string::npos);
    // The page's own replay says the same, in the thinned line, which keeps the first ones.
    const std::string open = "<script id=\"replay-data\" type=\"application/octet-stream\">";
    const size_t start = page.find(open) + open.size();
    const std::string embedded =
        from_base64(page.substr(start, page.find("</script>", start) - start));
    const long long dropped = std::stoll(said);
    EXPECT_GT(dropped, 0);
    // The thinned note must close the drawings line immediately before the result line and carry
    // the same count the tool printed.
    EXPECT_NE(embedded.find(",\"thinned\":{\"dropped\":" + std::to_string(dropped) +
                            ",\"budget_mb\":1}}\n{\"type\":\"result\""),
              std::string::npos);
    // The first drawing, at tick 0, must be kept as it was.
    EXPECT_NE(embedded.find("\"drawings\":[[0,\"text\",\"yellow\",-1234.5678,8765.4321,"),
              std::string::npos);
    // The pattern occurs once per drawing, so the count left equals 20000 minus those dropped.
    EXPECT_EQ(occurrences(embedded, ",\"text\",\"yellow\","), static_cast<size_t>(20000 - dropped));
    EXPECT_EQ(run.err, "");
    // Our own page of the same replay within the default budget keeps them all.
    const ToolRun roomy =
        view({(dir / "replay.jsonl").string(), "-o", (dir / "roomy.html").string()});
    EXPECT_EQ(roomy.exit_code, 0) << roomy.err;
    EXPECT_EQ(roomy.out.find("left out"), std::string::npos) << roomy.out;
}

TEST_F(ViewTool, AReplayWhosePageAlonePassesTheBudgetIsRefused) {
    const std::string replay = replay_text({0, 0});
    // About 800,000 bytes grow to over 1,066,667 once encoded as base64, since base64 writes 4
    // bytes for every 3, so the replay alone passes 1 MB.
    write_bytes((dir / "replay.jsonl").string(), replay + std::string(800'000, ' '));
    const ToolRun run = view({(dir / "replay.jsonl").string(), "--page-budget", "1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("replay.jsonl: too large for a page within 1 MB: its base64 alone "
                           "would pass it; raise it with --page-budget MB"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "replay.html"));

    // Each of these budgets is rejected as an argument with exit code 2, not 1, which is the code
    // for a refused replay.
    for (const char* budget : {"0", "513", "1.5", "x"}) {
        const ToolRun bad = view({(dir / "replay.jsonl").string(), "--page-budget", budget});
        EXPECT_EQ(bad.exit_code, 2) << budget;
    }
}

}  // namespace
