// The entry on Windows: the C runtime splits the UTF-16 command line (wmain, linked with
// -municode) and each argument is passed on as UTF-8. A main of ours would get them in the
// ANSI code page, with every letter it lacks already lost.
#include "platform/arguments.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/unicode.h"

namespace {

// The console's output code page before use_utf8_console; 0 when it was not changed.
UINT earlier_output_code_page = 0;

void put_back_output_code_page() {
    SetConsoleOutputCP(earlier_output_code_page);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) texts.push_back(platform::narrow(argv[i]));
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return utf8_main(argc, pointers.data());
}

namespace platform {

void use_utf8_console() {
    // 0: no console to show anything on (output to a file or a pipe is bytes as they are).
    const UINT earlier = GetConsoleOutputCP();
    if (earlier == 0 || earlier == CP_UTF8 || earlier_output_code_page != 0) return;
    if (!SetConsoleOutputCP(CP_UTF8)) return;
    earlier_output_code_page = earlier;
    std::atexit(put_back_output_code_page);
}

}  // namespace platform
