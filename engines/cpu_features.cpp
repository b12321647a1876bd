// Processor detection for the integer kernels, through the compiler's CPUID support (which also asks
// the operating system whether it saves the wide registers).
#include "engines/cpu_features.h"

#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

SimdPath detect_simd_path() {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
  __builtin_cpu_init();
  // The AVX-512 kernels use AVX-512DQ's 64-bit multiply too; every processor with AVX-512F but the
  // Xeon Phi has it.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) return SimdPath::kAvx512;
  if (__builtin_cpu_supports("avx2")) return SimdPath::kAvx2;
#endif
  return SimdPath::kBaseline;
}

}  // namespace

SimdPath best_simd_path() {
  static const SimdPath best = detect_simd_path();
  return best;
}

SimdPath requested_simd_path(const char* text, SimdPath best) {
  if (text == nullptr) return best;
  SimdPath asked = best;
  if (std::strcmp(text, "baseline") == 0 || std::strcmp(text, "sse2") == 0) {
    asked = SimdPath::kBaseline;
  } else if (std::strcmp(text, "avx2") == 0) {
    asked = SimdPath::kAvx2;
  } else if (std::strcmp(text, "avx512") == 0) {
    asked = SimdPath::kAvx512;
  }
  return asked < best ? asked : best;
}

SimdPath simd_path() {
  static const SimdPath path = requested_simd_path(std::getenv("QVALEA_SIMD"), best_simd_path());
  return path;
}

const char* simd_path_name(SimdPath path) {
  switch (path) {
    case SimdPath::kAvx512:
      return "avx512";
    case SimdPath::kAvx2:
      return "avx2";
    case SimdPath::kBaseline:
      break;
  }
  return "baseline";
}

}  // namespace qv
