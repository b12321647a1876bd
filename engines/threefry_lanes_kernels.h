// The Threefry kernels of each instruction set, declarations only (their files are compiled for their
// own instruction set; see threefry_lanes.h for the calls). out[Width * b + i] is word i of the block
// of counter (counter[0] + b, counter[1], ...) under key, for b < blocks; blocks is a multiple of the
// kernel's blocks per step and counter[0] + blocks does not wrap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Blocks per step: vectors of lanes side by side, enough for independent chains to fill the
// processor (two vectors of the four-word cipher, which has two chains of its own; four of the others).
inline constexpr size_t kAvx2Blocks4x64 = 8;
inline constexpr size_t kAvx512Blocks4x64 = 16;
inline constexpr size_t kAvx2Blocks2x64 = 16;
inline constexpr size_t kAvx512Blocks2x64 = 32;
inline constexpr size_t kAvx2Blocks2x32 = 32;
inline constexpr size_t kAvx512Blocks2x32 = 64;

void threefry4x64_blocks_avx2(const uint64_t (&counter)[4], const uint64_t (&key)[4], uint64_t* out,
                              size_t blocks);
void threefry2x64_blocks_avx2(const uint64_t (&counter)[2], const uint64_t (&key)[2], uint64_t* out,
                              size_t blocks);
void threefry2x32_blocks_avx2(const uint32_t (&counter)[2], const uint32_t (&key)[2], uint32_t* out,
                              size_t blocks);
void threefry4x64_blocks_avx512(const uint64_t (&counter)[4], const uint64_t (&key)[4], uint64_t* out,
                                size_t blocks);
void threefry2x64_blocks_avx512(const uint64_t (&counter)[2], const uint64_t (&key)[2], uint64_t* out,
                                size_t blocks);
void threefry2x32_blocks_avx512(const uint32_t (&counter)[2], const uint32_t (&key)[2], uint32_t* out,
                                size_t blocks);

}  // namespace qv
