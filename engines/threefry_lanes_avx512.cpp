// Threefry blocks in AVX-512: eight 64-bit or sixteen 32-bit lanes per vector, rotations in one
// instruction, several vectors' blocks per step, the lanes transposed back into block order. Compiled with
// -mavx512f; called only where the processor has AVX-512F.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start from an undefined vector, which -Wmaybe-uninitialized misreads.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "engines/threefry_lanes_kernel.h"
#include "engines/threefry_lanes_kernels.h"

namespace qv {
namespace {

using U64x8 = uint64_t __attribute__((vector_size(64)));
using U32x16 = uint32_t __attribute__((vector_size(64)));

inline void store256(uint64_t* out, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}
inline void store512(void* out, __m512i v) {
  _mm512_storeu_si512(out, v);
}

// Four blocks of four words from four 256-bit vectors: lane j of x[i] is word i of block j.
inline void store_blocks4x64(__m256i x0, __m256i x1, __m256i x2, __m256i x3, uint64_t* out) {
  const __m256i t0 = _mm256_unpacklo_epi64(x0, x1);
  const __m256i t1 = _mm256_unpackhi_epi64(x0, x1);
  const __m256i t2 = _mm256_unpacklo_epi64(x2, x3);
  const __m256i t3 = _mm256_unpackhi_epi64(x2, x3);
  store256(out, _mm256_permute2x128_si256(t0, t2, 0x20));
  store256(out + 4, _mm256_permute2x128_si256(t1, t3, 0x20));
  store256(out + 8, _mm256_permute2x128_si256(t0, t2, 0x31));
  store256(out + 12, _mm256_permute2x128_si256(t1, t3, 0x31));
}

// The halves of a vector through memory, which the compiler keeps in registers.
inline __m256i half(const U64x8& x, int which) {
  __m256i part;
  __builtin_memcpy(&part, reinterpret_cast<const char*>(&x) + 32 * which, sizeof part);
  return part;
}

inline void store_blocks4x64(const U64x8 (&x)[4], uint64_t* out) {
  store_blocks4x64(half(x[0], 0), half(x[1], 0), half(x[2], 0), half(x[3], 0), out);
  store_blocks4x64(half(x[0], 1), half(x[1], 1), half(x[2], 1), half(x[3], 1), out + 16);
}

// Interleaved pairs in 128-bit chunks c of low and high, put back in order: low.0 high.0 low.1 high.1
// and low.2 high.2 low.3 high.3.
inline void store_chunks_in_order(__m512i low, __m512i high, void* out, void* next) {
  const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
  const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  store512(out, _mm512_permutex2var_epi64(low, first, high));
  store512(next, _mm512_permutex2var_epi64(low, second, high));
}

// Eight blocks of two 64-bit words: each 128-bit chunk of the unpacked vectors is one block.
inline void store_blocks2x64(U64x8 x0, U64x8 x1, uint64_t* out) {
  const __m512i low = _mm512_unpacklo_epi64(__m512i(x0), __m512i(x1));   // blocks 0, 2, 4, 6
  const __m512i high = _mm512_unpackhi_epi64(__m512i(x0), __m512i(x1));  // blocks 1, 3, 5, 7
  store_chunks_in_order(low, high, out, out + 8);
}

// Sixteen blocks of two 32-bit words: each 128-bit chunk of the unpacked vectors is two blocks.
inline void store_blocks2x32(U32x16 x0, U32x16 x1, uint32_t* out) {
  const __m512i low = _mm512_unpacklo_epi32(__m512i(x0), __m512i(x1));   // blocks 0 1, 4 5, 8 9, 12 13
  const __m512i high = _mm512_unpackhi_epi32(__m512i(x0), __m512i(x1));  // blocks 2 3, 6 7, ...
  store_chunks_in_order(low, high, out, out + 16);
}

}  // namespace

void threefry4x64_blocks_avx512(const uint64_t (&counter)[4], const uint64_t (&key)[4], uint64_t* out,
                                size_t blocks) {
  constexpr int kGroups = static_cast<int>(kAvx512Blocks4x64 / 8);
  for (size_t b = 0; b < blocks; b += kAvx512Blocks4x64) {
    U64x8 x[kGroups][4];
    for (int g = 0; g < kGroups; ++g)
      threefry4x64_lanes<U64x8, 8>(counter, key, counter[0] + b + 8 * g, x[g]);
    for (int g = 0; g < kGroups; ++g)
      store_blocks4x64(x[g], out + 4 * (b + 8 * g));
  }
}

void threefry2x64_blocks_avx512(const uint64_t (&counter)[2], const uint64_t (&key)[2], uint64_t* out,
                                size_t blocks) {
  constexpr int kGroups = static_cast<int>(kAvx512Blocks2x64 / 8);
  for (size_t b = 0; b < blocks; b += kAvx512Blocks2x64) {
    U64x8 x0[kGroups], x1[kGroups];
    for (int g = 0; g < kGroups; ++g)
      threefry2x64_lanes<U64x8, 8>(counter, key, counter[0] + b + 8 * g, x0[g], x1[g]);
    for (int g = 0; g < kGroups; ++g)
      store_blocks2x64(x0[g], x1[g], out + 2 * (b + 8 * g));
  }
}

void threefry2x32_blocks_avx512(const uint32_t (&counter)[2], const uint32_t (&key)[2], uint32_t* out,
                                size_t blocks) {
  constexpr int kGroups = static_cast<int>(kAvx512Blocks2x32 / 16);
  for (size_t b = 0; b < blocks; b += kAvx512Blocks2x32) {
    U32x16 x0[kGroups], x1[kGroups];
    for (int g = 0; g < kGroups; ++g) {
      const auto first = static_cast<uint32_t>(counter[0] + b + 16 * g);
      threefry2x32_lanes<U32x16, 16>(counter, key, first, x0[g], x1[g]);
    }
    for (int g = 0; g < kGroups; ++g)
      store_blocks2x32(x0[g], x1[g], out + 2 * (b + 16 * g));
  }
}

}  // namespace qv
