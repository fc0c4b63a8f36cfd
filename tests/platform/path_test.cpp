// Paths made from UTF-8 name the files that the file calls open by the same UTF-8, and come
// back as the same bytes: on Windows a path made from a narrow string would read it in the
// ANSI code page and name another file, or none.
#include "platform/path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file.h"
#include "tests/platform/test_names.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* names[] = {"Bücher", "Σκάκι", "結果.jsonl", "😀", "plain"};

TEST(Path, ComesBackAsTheSameUtf8) {
    for (const char* name : names) {
        const std::string text = std::string("folder/") + name;
        EXPECT_EQ(platform::generic_path_to_utf8(platform::path_from_utf8(text)), text);
        EXPECT_EQ(platform::path_to_utf8(platform::path_from_utf8(name)), name);
        EXPECT_EQ(platform::path_to_utf8(platform::path_from_utf8(text).filename()), name);
        const std::string joined = platform::join_path("folder", name);
        EXPECT_EQ(platform::generic_path_to_utf8(platform::path_from_utf8(joined)), text);
    }
}

#ifdef _WIN32
TEST(Path, IsTheUtf16OfItsNameOnWindows) {
    EXPECT_EQ(platform::path_from_utf8("B\xC3\xBC"
                                       "cher")
                  .native(),
              L"B\u00fccher");
    EXPECT_EQ(platform::path_from_utf8("\xF0\x9F\x98\x80").native(), L"\U0001F600");
    EXPECT_EQ(platform::path_to_utf8(fs::path(L"a\\\u03a3")), "a\\\xCE\xA3");
    EXPECT_EQ(platform::generic_path_to_utf8(fs::path(L"a\\\u03a3")), "a/\xCE\xA3");
}
#endif

// A file made through a path and one opened by the file calls, by the same UTF-8, are one.
TEST(Path, NamesTheFileTheFileCallsOpen) {
    const fs::path root = fs::temp_directory_path() / ("tamo_path_" + unique_test_id());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string folder = platform::path_to_utf8(root) + "/" + name;
        const std::string file = folder + "/" + name + ".txt";
        ASSERT_TRUE(fs::create_directories(platform::path_from_utf8(folder)));
        std::ofstream(platform::path_from_utf8(file), std::ios::binary) << name;
        std::string bytes;
        std::string error;
        ASSERT_TRUE(platform::read_regular_file(file, 1000, bytes, error)) << error;
        EXPECT_EQ(bytes, name);
        // And the name listed in its folder is the name it was made with.
        for (const auto& entry : fs::directory_iterator(platform::path_from_utf8(folder)))
            EXPECT_EQ(platform::path_to_utf8(entry.path().filename()), std::string(name) + ".txt");
    }
    fs::remove_all(root);
}

}  // namespace
