// The Threefry kernels over vectors of lanes, one block per lane: included only by the kernel files,
// each compiled for its own instruction set, so everything here has internal linkage (no function of
// one instruction set can stand in for another's at link time). The rounds are the engine type's
// (qvalea/engines/threefry.hpp), always inlined; lane j encrypts the counter whose first word is the
// first counter plus j.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engines/threefry_lanes_kernels.h"
#include "qvalea/engines/threefry.hpp"

namespace qv {
namespace {

namespace rounds = qvalea::engines::threefry_rounds;

// The first counter word of every lane: first + lane.
template <class V, int Lanes, class Word>
inline V lane_counters(Word first) {
  V lanes = {};
  for (int j = 0; j < Lanes; ++j)
    lanes[j] = static_cast<Word>(first + static_cast<Word>(j));
  return lanes;
}

// Lane j of x[i] becomes word i of the block of (first + j, counter[1], ...) under key.
template <class V, int Lanes, class Word, int Width>
[[gnu::always_inline]] inline void threefry_lanes(const Word (&counter)[Width], const Word (&key)[Width],
                                                  Word first, V (&x)[Width]) {
  Word ks[Width + 1];
  rounds::key_schedule(key, ks);
  x[0] = lane_counters<V, Lanes>(first) + ks[0];
  for (int i = 1; i < Width; ++i)
    x[i] = (V{} + counter[i]) + ks[i];
  rounds::encrypt<Word, Width>(x, ks);
}

// Four blocks of four words from four 256-bit vectors in AVX2, which both kernels' instruction sets
// have: lane j of x_i is word i of block j.
inline void store_blocks4x64(__m256i x0, __m256i x1, __m256i x2, __m256i x3, uint64_t* out) {
  const __m256i t0 = _mm256_unpacklo_epi64(x0, x1);
  const __m256i t1 = _mm256_unpackhi_epi64(x0, x1);
  const __m256i t2 = _mm256_unpacklo_epi64(x2, x3);
  const __m256i t3 = _mm256_unpackhi_epi64(x2, x3);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(t0, t2, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4), _mm256_permute2x128_si256(t1, t3, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(t0, t2, 0x31));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 12), _mm256_permute2x128_si256(t1, t3, 0x31));
}

// Vectors of lanes side by side per step, enough for independent chains to fill the processor: two of
// the four-word cipher, which has two chains of its own; four of the others.
constexpr int vectors_per_step(int width) {
  return width == 4 ? 2 : 4;
}

// The blocks of one cipher shape on an instruction set: Isa gives the vectors of 64-bit and 32-bit
// words (u64, u32) and store_blocks, which writes one vector's lanes of each word back in block order.
template <class Isa, class Word, int Width>
void lane_blocks(const Word (&counter)[Width], const Word (&key)[Width], Word* out, size_t blocks) {
  using V = std::conditional_t<sizeof(Word) == 8, typename Isa::u64, typename Isa::u32>;
  constexpr int kLanes = sizeof(V) / sizeof(Word);
  constexpr int kGroups = vectors_per_step(Width);
  constexpr size_t kStep = static_cast<size_t>(kGroups * kLanes);
  for (size_t b = 0; b < blocks; b += kStep) {
    V x[kGroups][Width];
    for (int g = 0; g < kGroups; ++g)
      threefry_lanes<V, kLanes>(counter, key, static_cast<Word>(counter[0] + b + kLanes * g), x[g]);
    for (int g = 0; g < kGroups; ++g)
      Isa::store_blocks(x[g], out + Width * (b + kLanes * g));
  }
}

template <class Isa, class Word, int Width>
constexpr ThreefryKernel<Word, Width> kernel_of() {
  using V = std::conditional_t<sizeof(Word) == 8, typename Isa::u64, typename Isa::u32>;
  return {static_cast<size_t>(vectors_per_step(Width)) * (sizeof(V) / sizeof(Word)),
          lane_blocks<Isa, Word, Width>};
}

// The table of an instruction set's kernels.
template <class Isa>
constexpr ThreefryKernels kernels_of() {
  return {kernel_of<Isa, uint64_t, 4>(), kernel_of<Isa, uint64_t, 2>(), kernel_of<Isa, uint32_t, 2>()};
}

}  // namespace
}  // namespace qv
