// Files opened where someone else may have planted a link, a FIFO, a device or a folder: the
// readers take only a regular file and never block on the rest; the writers never write
// through a link, and a replacement leaves nothing of itself behind when it does not finish.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/platform/symbolic_link.h"
#include "tests/platform/test_names.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed at its end; its sibling "elsewhere" holds what the
// planted links point to, so that the folder itself holds only what the test put there.
struct Scratch {
    // The root's name comes from unique_test_id(), and both the folder under test and "elsewhere"
    // sit under it, so removing the root removes everything a test made.
    fs::path root = fs::temp_directory_path() / ("tamo_file_" + unique_test_id());
    fs::path folder = root / "out";
    fs::path elsewhere = root / "elsewhere";
    Scratch() {
        // Clears whatever a run that stopped before its destructor left under the same root; this
        // overload throws if the removal fails.
        fs::remove_all(root);
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
    }
    ~Scratch() {
        // Uses the error_code overload so that a failing removal cannot throw out of a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// The stream opens with truncation, so an existing file is overwritten; binary mode keeps the
// bytes exact on Windows. It follows a link, which is why make_standing writes a link's target and
// never the link.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Binary mode, so the text compares byte for byte with what write_text wrote.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes ownership of `file` and closes it, so a caller must not close it again. It reads 256-byte
// chunks until fread returns 0.
std::string read_stream(std::FILE* file) {
    std::string text;
    char buffer[256];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

// Only the bare file names, sorted; tests compare the whole set to prove no stray file was left.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

enum class Kind { nothing, regular, link_to_file, dangling_link, folder, fifo, device, socket };

// The names become part of gtest case names, so they hold only letters. The socket case breaks out
// so that every path reaches a return.
const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::nothing:
            return "Nothing";
        case Kind::regular:
            return "RegularFile";
        case Kind::link_to_file:
            return "LinkToAFile";
        case Kind::dangling_link:
            return "DanglingLink";
        case Kind::folder:
            return "Folder";
        case Kind::fifo:
            return "Fifo";
        case Kind::device:
            return "Device";
        case Kind::socket:
            break;
    }
    return "Socket";
}

// What stands where a file is expected: `folder` and `name` (a device stands in the system's
// own folder), or why this system cannot make it.
struct Standing {
    // The folder and name are used by open_regular_file_in; the other calls use `path`.
    std::string folder;
    std::string name;
    std::string path;
    fs::path target;  // what a link points to
    // Empty when the standing was made; otherwise the test skips with this text.
    std::string cannot;
};

constexpr const char* planted_name = "planted";
constexpr const char* old_text = "old contents";
constexpr const char* target_text = "the link's target, which must not change";

// By default every kind stands at folder/planted, and a link points at elsewhere/target, so the
// folder holds nothing but the planted name.
Standing make_standing(Kind kind, const Scratch& scratch) {
    Standing s{scratch.folder.string(), planted_name, (scratch.folder / planted_name).string(),
               scratch.elsewhere / "target", ""};
    switch (kind) {
        case Kind::nothing:
            break;
        case Kind::regular:
            write_text(s.path, old_text);
            break;
        case Kind::link_to_file:
            // A link to a file first needs its target, then falls through to plant the link
            // exactly as a dangling link does. plant_symbolic_link gives an empty reason when the
            // link was made.
            write_text(s.target, target_text);
            [[fallthrough]];
        case Kind::dangling_link:
            s.cannot = plant_symbolic_link(s.target, s.path);
            break;
        case Kind::folder:
            fs::create_directory(s.path);
            break;
        case Kind::fifo:
#ifdef _WIN32
            s.cannot = "Windows has no FIFO that a name in a folder stands for";
#else
            if (mkfifo(s.path.c_str(), 0600) != 0) s.cannot = "mkfifo failed";
#endif
            break;
        case Kind::device:
#ifdef _WIN32
            s.folder = scratch.folder.string();
            s.name = "NUL";
            // On POSIX the device is /dev/zero, which never reaches end of file, so a reader that
            // did not refuse it would never finish read_stream.
            s.path = (scratch.folder / "NUL").string();
#else
            s.folder = "/dev";
            s.name = "zero";
            s.path = "/dev/zero";
#endif
            break;
        case Kind::socket: {
#ifdef _WIN32
            s.cannot = "Windows has no socket that a name in a folder stands for";
#else
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a fixed array that also needs room for the terminating NUL, hence the >=
            // test.
            if (s.path.size() >= sizeof address.sun_path) {
                s.cannot = "the scratch folder's path is too long for a socket's name";
                break;
            }
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", s.path.c_str());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Binding is what puts the socket's name in the folder; the name stays there after the
            // descriptor is closed.
            if (fd == -1 ||
                bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                s.cannot = "no socket could be bound here";
            if (fd != -1) close(fd);
#endif
            break;
        }
    }
    return s;
}

// What stands at `path`, told by its own kind: a link is a link, whatever it points to.
std::string what_stands(const fs::path& path) {
    std::error_code ignored;
    // Checked before the filesystem tests, because fs::is_directory and fs::is_regular_file follow
    // a link to what it points to.
    if (is_symbolic_link(path)) return "a link";
    if (fs::is_directory(path, ignored)) return "a folder";
    if (fs::is_regular_file(path, ignored)) return "a file";
    // symlink_status does not follow links, so a FIFO, socket or device here counts as "something
    // else".
    return fs::exists(fs::symlink_status(path, ignored)) ? "something else" : "nothing";
}

// What a link's target holds when the test ends: unchanged, or still not there.
void expect_target_untouched(Kind kind, const Standing& s) {
    if (kind == Kind::link_to_file) {
        EXPECT_EQ(read_text(s.target), target_text);
    }
    if (kind == Kind::dangling_link) {
        EXPECT_EQ(what_stands(s.target), "nothing");
    }
}

// ---------------------------------------------------------------------------------------
// Readers: only a regular file is read, and a FIFO or device is refused without waiting on it.

struct Reader {
    const char* name;
    // The file's bytes, or false with the reason.
    bool (*read)(const Standing& standing, std::string& bytes, std::string& error);
};

// Three ways in: open by path, open by a name inside a folder, and read whole. The first two hand
// their FILE to read_stream, which closes it.
const Reader readers[] = {
    {"ByPath",
     [](const Standing& s, std::string& bytes, std::string& error) {
         std::FILE* file = platform::open_regular_file(s.path, error);
         if (file != nullptr) bytes = read_stream(file);
         return file != nullptr;
     }},
    {"InFolder",
     [](const Standing& s, std::string& bytes, std::string& error) {
         std::FILE* file = platform::open_regular_file_in(s.folder, s.name, error);
         if (file != nullptr) bytes = read_stream(file);
         return file != nullptr;
     }},
    {"Whole",
     [](const Standing& s, std::string& bytes, std::string& error) {
         // The limit is 1 << 20 = 1048576 bytes, far above any content planted here, so only the
         // kind of file can make this fail.
         return platform::read_regular_file(s.path, 1 << 20, bytes, error);
     }},
};

struct ReadCase {
    Kind standing;
    const char* reason;  // null: read
};

// Each reason is expected after the standing's own path and ": ". For the device that path is the
// system's device path, not the scratch folder.
const ReadCase read_cases[] = {
    {Kind::regular, nullptr},
    {Kind::nothing, "No such file or directory"},
    {Kind::link_to_file, "is a symbolic link"},
    {Kind::dangling_link, "is a symbolic link"},
    {Kind::folder, "is a folder"},
    {Kind::fifo, "is a FIFO"},
    {Kind::device, "is a device"},
    {Kind::socket, "is a socket"},
};

// These let gtest print a parameter by name in failure messages instead of dumping its bytes.
void PrintTo(const Reader& reader, std::ostream* out) {
    *out << reader.name;
}

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << kind_name(c.standing);
}

class ReadingWhatStands : public testing::TestWithParam<std::tuple<Reader, ReadCase>> {};

TEST_P(ReadingWhatStands, TakesOnlyARegularFile) {
    const auto& [reader, c] = GetParam();
    Scratch scratch;
    const Standing s = make_standing(c.standing, scratch);
    if (!s.cannot.empty()) GTEST_SKIP() << s.cannot;
    // Filled beforehand so that a successful reader must replace the string, not add to it, to
    // match old_text exactly.
    std::string bytes = "left over";
    std::string error;
    const bool read = reader.read(s, bytes, error);
    if (c.reason == nullptr) {
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(bytes, old_text);
    } else {
        EXPECT_FALSE(read);
        EXPECT_EQ(error, s.path + ": " + c.reason);
    }
    expect_target_untouched(c.standing, s);
}

// Combine runs every reader against every standing, 3 × 8 = 24 cases, named like
// "ByPath_RegularFile".
INSTANTIATE_TEST_SUITE_P(Cases, ReadingWhatStands,
                         testing::Combine(testing::ValuesIn(readers),
                                          testing::ValuesIn(read_cases)),
                         [](const testing::TestParamInfo<ReadingWhatStands::ParamType>& each) {
                             return std::string(std::get<0>(each.param).name) + "_" +
                                    kind_name(std::get<1>(each.param).standing);
                         });

TEST(ReadRegularFile, RefusesAFileLargerThanAsked) {
    Scratch scratch;
    const fs::path path = scratch.folder / "sized";
    struct Case {
        size_t size;
        uint64_t max_bytes;
        bool read;
    };
    // Sizes about the reader's own buffer too, where a bound checked once per fill would slip.
    const Case cases[] = {
        {0, 0, true},          {4, 4, true},           {5, 4, false},
        {4, 0, false},         {65536, 65536, true},   {65537, 65536, false},
        {65536, 65535, false}, {200000, 200000, true}, {200000, 131072, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, at most " + std::to_string(c.max_bytes));
        std::string contents(c.size, 'x');
        // The letters cycle a to z, so a chunk placed out of order would not match; byte 27, for
        // example, is 'b'.
        for (size_t i = 0; i < c.size; ++i) contents[i] = static_cast<char>('a' + i % 26);
        write_text(path, contents);
        std::string bytes;
        std::string error;
        EXPECT_EQ(platform::read_regular_file(path.string(), c.max_bytes, bytes, error), c.read);
        if (c.read) {
            EXPECT_EQ(bytes, contents);
        } else {
            EXPECT_EQ(error,
                      path.string() + ": larger than " + std::to_string(c.max_bytes) + " bytes");
            // A refused read must leave the output empty, not holding a partial prefix.
            EXPECT_TRUE(bytes.empty());
        }
    }
}

TEST(OpenRegularFileIn, TakesOnlyAPlainNameInsideTheFolder) {
    Scratch scratch;
    // Every one of these would reach a real file if it were followed.
    fs::create_directories(scratch.folder / "sub");
    // sub/inside and root/above both exist, so only the name check stands between each name below
    // and a real file.
    write_text(scratch.folder / "sub" / "inside", old_text);
    write_text(scratch.root / "above", old_text);
    // The empty name, "." and ".." name the folder itself or its parent. The Windows names add
    // backslash separators and a drive-relative name.
    const char* names[] = {
        "",
        ".",
        "..",
        "sub/inside",
        "../above",
#ifdef _WIN32
        "sub\\inside",
        "..\\above",
        "C:above",
#endif
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string error;
        std::FILE* file = platform::open_regular_file_in(scratch.folder.string(), name, error);
        EXPECT_EQ(file, nullptr);
        // Closed only if it was wrongly opened, so a failure here does not leak the handle.
        if (file != nullptr) std::fclose(file);
        // Searched for as a substring, because only the reason's suffix is fixed here.
        EXPECT_NE(error.find(": is not a plain file name"), std::string::npos) << error;
    }
    std::string error;
    // The same file opened with its real folder and a plain name is accepted, so the refusals
    // above come from the name alone.
    std::FILE* file =
        platform::open_regular_file_in((scratch.folder / "sub").string(), "inside", error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(read_stream(file), old_text);
}

// ---------------------------------------------------------------------------------------
// Writers: "new" written through each of them onto whatever stands at the path.

enum class Writer { append, fresh, replace };

const char* writer_name(Writer writer) {
    switch (writer) {
        case Writer::append:
            return "Append";
        case Writer::fresh:
            return "Fresh";
        case Writer::replace:
            break;
    }
    return "Replace";
}

// Writes "new" through the chosen writer and returns true only if every step succeeded, with
// `error` holding the reason otherwise.
bool write_new(Writer writer, const std::string& path, std::string& error) {
    std::FILE* file = nullptr;
    platform::FileReplacement replacement;
    switch (writer) {
        case Writer::append:
            file = platform::open_for_appending(path, error);
            break;
        case Writer::fresh:
            file = platform::create_fresh_file(path, error);
            break;
        case Writer::replace:
            if (!platform::begin_replacing(path, replacement, error)) return false;
            EXPECT_GE(std::fputs("new", replacement.file), 0) << path;
            // Until it is finished, the path shows what it showed before.
            if (what_stands(path) == "a file") {
                EXPECT_NE(read_text(path), "new");
            }
            return platform::finish_replacing(replacement, error);
    }
    if (file == nullptr) return false;
    const bool written = std::fputs("new", file) >= 0;
    // fclose is the left operand so that the file is closed even when the write failed; with
    // `written` first, && would skip it.
    return std::fclose(file) == 0 && written;
}

struct WriteCase {
    Writer writer;
    Kind standing;
    const char* result;  // the file's contents afterwards, or the reason it was refused
    bool refused;
};

// Appending keeps the old bytes, so "old contents" becomes "old contentsnew". Appending refuses
// any link, while fresh and replace put a file where the link stood, and the target is checked
// afterwards to be untouched.
const WriteCase write_cases[] = {
    {Writer::append, Kind::nothing, "new", false},
    {Writer::append, Kind::regular, "old contentsnew", false},
    {Writer::append, Kind::link_to_file, "is a symbolic link", true},
    {Writer::append, Kind::dangling_link, "is a symbolic link", true},
    {Writer::append, Kind::folder, "is a folder", true},
    {Writer::append, Kind::fifo, "is a FIFO", true},
    {Writer::append, Kind::socket, "is a socket", true},
    // A fresh file and a replacement take the place of what stood there, the link itself.
    {Writer::fresh, Kind::nothing, "new", false},
    {Writer::fresh, Kind::regular, "new", false},
    {Writer::fresh, Kind::link_to_file, "new", false},
    {Writer::fresh, Kind::dangling_link, "new", false},
    {Writer::fresh, Kind::folder, "is a folder", true},
    {Writer::fresh, Kind::fifo, "new", false},
    {Writer::replace, Kind::nothing, "new", false},
    {Writer::replace, Kind::regular, "new", false},
    {Writer::replace, Kind::link_to_file, "new", false},
    {Writer::replace, Kind::dangling_link, "new", false},
    {Writer::replace, Kind::folder, "is a folder", true},
    {Writer::replace, Kind::fifo, "new", false},
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << writer_name(c.writer) << " over " << kind_name(c.standing);
}

class WritingOverWhatStands : public testing::TestWithParam<WriteCase> {};

TEST_P(WritingOverWhatStands, NeverWritesThroughALink) {
    const WriteCase& c = GetParam();
    Scratch scratch;
    const Standing s = make_standing(c.standing, scratch);
    if (!s.cannot.empty()) GTEST_SKIP() << s.cannot;
    // Recorded first, so that a refusal can be shown to leave the same kind of thing at the path.
    const std::string before = what_stands(s.path);
    std::string error;
    const bool written = write_new(c.writer, s.path, error);
    if (c.refused) {
        EXPECT_FALSE(written);
        EXPECT_EQ(error, s.path + ": " + c.result);
        EXPECT_EQ(what_stands(s.path), before);
    } else {
        ASSERT_TRUE(written) << error;
        // The path must now hold a plain file, so a link must have been replaced and not written
        // through.
        EXPECT_EQ(what_stands(s.path), "a file");
        EXPECT_EQ(read_text(s.path), c.result);
    }
    expect_target_untouched(c.standing, s);
    // Nothing else in the folder: no temporary file left beside it.
    EXPECT_EQ(names_in(scratch.folder), std::set<std::string>{planted_name});
}

INSTANTIATE_TEST_SUITE_P(Cases, WritingOverWhatStands, testing::ValuesIn(write_cases),
                         [](const testing::TestParamInfo<WriteCase>& each) {
                             return std::string(writer_name(each.param.writer)) + "_" +
                                    kind_name(each.param.standing);
                         });

TEST(AppendingFile, KeepsWhatEachOpeningWrote) {
    Scratch scratch;
    const std::string path = (scratch.folder / "results").string();
    // Each opening must add after what earlier openings wrote, not truncate, so three openings
    // leave three lines in order.
    for (const char* line : {"first\n", "second\n", "third\n"}) {
        std::string error;
        std::FILE* file = platform::open_for_appending(path, error);
        ASSERT_NE(file, nullptr) << error;
        std::fputs(line, file);
        EXPECT_EQ(std::fclose(file), 0);
    }
    EXPECT_EQ(read_text(path), "first\nsecond\nthird\n");
}

// ---------------------------------------------------------------------------------------
// A replacement that does not finish leaves the path as it was and nothing of itself.

struct Interruption {
    const char* name;
    // Done after "new" was written; false when the replacement is expected to finish.
    bool (*interrupt)(platform::FileReplacement& replacement, const fs::path& path);
    const char* reason;  // the error finish_replacing gives; null when abandoned
    const char* left;    // the contents left at the path; null when a folder stands there
};

// Abandoning must null the replacement's file and need no finish call. In the second case a folder
// takes the path before finishing, so finish_replacing must fail and leave that folder standing.
const Interruption interruptions[] = {
    {"Abandoned",
     [](platform::FileReplacement& replacement, const fs::path&) {
         platform::abandon_replacing(replacement);
         EXPECT_EQ(replacement.file, nullptr);
         return false;
     },
     nullptr, old_text},
    {"AFolderTookThePlace",
     [](platform::FileReplacement&, const fs::path& path) {
         // Only the original file is removed; the temporary beside it stays for finish_replacing
         // to deal with.
         fs::remove(path);
         fs::create_directory(path);
         return true;
     },
     "is a folder", nullptr},
};

void PrintTo(const Interruption& c, std::ostream* out) {
    *out << c.name;
}

class InterruptedReplacement : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptedReplacement, LeavesThePathAndNoTemporaryBehind) {
    const Interruption& c = GetParam();
    Scratch scratch;
    const fs::path path = scratch.folder / "replay.html";
    write_text(path, old_text);
    platform::FileReplacement replacement;
    std::string error;
    ASSERT_TRUE(platform::begin_replacing(path.string(), replacement, error)) << error;
    ASSERT_NE(replacement.file, nullptr);
    std::fputs("new", replacement.file);
    // The temporary stands beside the path while it is written.
    EXPECT_EQ(names_in(scratch.folder).size(), 2u);
    // The finish is called only for interruptions that expect it to fail with `reason`.
    if (c.interrupt(replacement, path)) {
        EXPECT_FALSE(platform::finish_replacing(replacement, error));
        EXPECT_EQ(error, path.string() + ": " + c.reason);
    }
    // Whichever way it ended, the temporary is gone and only the original name remains.
    EXPECT_EQ(names_in(scratch.folder), std::set<std::string>{"replay.html"});
    if (c.left != nullptr) {
        EXPECT_EQ(read_text(path), c.left);
    } else {
        EXPECT_TRUE(fs::is_directory(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedReplacement, testing::ValuesIn(interruptions),
                         [](const testing::TestParamInfo<Interruption>& each) {
                             return std::string(each.param.name);
                         });

}  // namespace
