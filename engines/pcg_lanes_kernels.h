// The PCG64I chain kernels of each instruction set, declarations only (their files are compiled for
// their own instruction set; see pcg_lanes.h for the calls). Each writes count words, a multiple of its
// words per step, and returns the state after the last.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Words per step: lanes times vectors, enough chains to cover the latency of the emulated or native
// 64-bit multiply.
inline constexpr size_t kAvx2Pcg64Words = 16;
inline constexpr size_t kAvx512Pcg64Words = 32;

uint64_t pcg64_lanes_avx2(uint64_t state, uint64_t increment, uint64_t* out, size_t count);
uint64_t pcg64_lanes_avx512(uint64_t state, uint64_t increment, uint64_t* out, size_t count);

}  // namespace qv
