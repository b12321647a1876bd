// The instruction sets the integer kernels may use, chosen once per process: the best that the
// processor and its operating system offer, or a lower one named by the environment variable
// QVALEA_SIMD (baseline, avx2 or avx512), so that tests and benchmarks can run every path. Every path
// gives the same bits; the baseline is SSE2, which every x86-64 processor has.
#pragma once

#include <cstdint>

namespace qv {

enum class SimdPath : int32_t { kBaseline = 0, kAvx2 = 1, kAvx512 = 2 };

// The path the bulk draws take, decided at the first call.
SimdPath simd_path();
// The best path this processor offers.
SimdPath best_simd_path();
// The path that the text of QVALEA_SIMD asks for, no better than best; best for a null or unknown text.
SimdPath requested_simd_path(const char* text, SimdPath best);
const char* simd_path_name(SimdPath path);

}  // namespace qv
