// Which vector instructions the search's inner loops run on: SSE2, which every x86-64
// processor has, or AVX2 where the processor and the operating system offer it. Both paths do
// the same arithmetic in the same order lane by lane, so they answer bit for bit alike; the
// choice is made once, from what the processor reports.
#pragma once

#include <cstdint>

enum class VectorPath : int32_t { sse2, avx2 };

// AVX2 when this processor can run the AVX2 path (AVX2, BMI1 and BMI2, and the operating system
// saves the 256-bit registers), SSE2 otherwise.
VectorPath detected_vector_path();

// The path searches take; read once at the start of each search.
VectorPath vector_path();

// For tests and benchmarks only: makes later searches take `path`, or SSE2 when AVX2 is asked
// for on a processor without it. Returns the path now in force. Not thread-safe: call it
// while no search runs.
VectorPath force_vector_path(VectorPath path);
