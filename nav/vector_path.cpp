#include "nav/vector_path.h"

namespace {

VectorPath probe_processor() {
    __builtin_cpu_init();  // may run before the runtime's own constructors
    // GCC's and clang's runtimes report AVX2 only where the operating system saves the
    // 256-bit registers.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2");
    return avx2 ? VectorPath::avx2 : VectorPath::sse2;
}

const VectorPath detected = probe_processor();
VectorPath in_force = detected;

}  // namespace

VectorPath detected_vector_path() {
    return detected;
}

VectorPath vector_path() {
    return in_force;
}

VectorPath force_vector_path(VectorPath path) {
    in_force = path == VectorPath::avx2 ? detected : VectorPath::sse2;
    return in_force;
}
