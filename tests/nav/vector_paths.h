// The vector paths this processor can run, for tests that try each one.
#pragma once

#include <vector>

#include "nav/vector_path.h"

inline std::vector<VectorPath> available_vector_paths() {
    if (detected_vector_path() == VectorPath::avx2) return {VectorPath::sse2, VectorPath::avx2};
    return {VectorPath::sse2};
}

inline const char* vector_path_name(VectorPath path) {
    switch (path) {
        case VectorPath::sse2:
            return "sse2";
        case VectorPath::avx2:
            return "avx2";
    }
    return "?";
}

// Makes searches take `path` for the life of the object, then the path they took before.
struct ForcedVectorPath {
    VectorPath before;
    explicit ForcedVectorPath(VectorPath path) : before(vector_path()) { force_vector_path(path); }
    ~ForcedVectorPath() { force_vector_path(before); }
    ForcedVectorPath(const ForcedVectorPath&) = delete;
    ForcedVectorPath& operator=(const ForcedVectorPath&) = delete;
};
