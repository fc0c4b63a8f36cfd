// The path of a program the build made, as a test starts it: a cross build names it by its
// Unix path, which Wine shows under drive Z:.
#pragma once

#include <string>

inline std::string built_tool_path(std::string path) {
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
#endif
    return path;
}
