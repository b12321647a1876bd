// Threefry blocks in AVX2: four 64-bit or eight 32-bit lanes per vector, several vectors' blocks per step
// (independent chains for the processor to overlap), the lanes transposed back into block order.
// Compiled with -mavx2; called only where the processor has AVX2.
#include <immintrin.h>

#include "engines/threefry_lanes_kernel.h"
#include "engines/threefry_lanes_kernels.h"

namespace qv {
namespace {

using U64x4 = uint64_t __attribute__((vector_size(32)));
using U32x8 = uint32_t __attribute__((vector_size(32)));

inline void store(uint64_t* out, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}
inline void store(uint32_t* out, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}

// Four blocks of four words: lane j of x[i] is word i of block j.
inline void store_blocks4x64(const U64x4 (&x)[4], uint64_t* out) {
  const __m256i t0 = _mm256_unpacklo_epi64(__m256i(x[0]), __m256i(x[1]));
  const __m256i t1 = _mm256_unpackhi_epi64(__m256i(x[0]), __m256i(x[1]));
  const __m256i t2 = _mm256_unpacklo_epi64(__m256i(x[2]), __m256i(x[3]));
  const __m256i t3 = _mm256_unpackhi_epi64(__m256i(x[2]), __m256i(x[3]));
  store(out, _mm256_permute2x128_si256(t0, t2, 0x20));
  store(out + 4, _mm256_permute2x128_si256(t1, t3, 0x20));
  store(out + 8, _mm256_permute2x128_si256(t0, t2, 0x31));
  store(out + 12, _mm256_permute2x128_si256(t1, t3, 0x31));
}

// Four blocks of two 64-bit words, or eight of two 32-bit words.
inline void store_blocks2x64(U64x4 x0, U64x4 x1, uint64_t* out) {
  const __m256i low = _mm256_unpacklo_epi64(__m256i(x0), __m256i(x1));   // blocks 0 and 2
  const __m256i high = _mm256_unpackhi_epi64(__m256i(x0), __m256i(x1));  // blocks 1 and 3
  store(out, _mm256_permute2x128_si256(low, high, 0x20));
  store(out + 4, _mm256_permute2x128_si256(low, high, 0x31));
}

inline void store_blocks2x32(U32x8 x0, U32x8 x1, uint32_t* out) {
  const __m256i low = _mm256_unpacklo_epi32(__m256i(x0), __m256i(x1));   // blocks 0, 1, 4, 5
  const __m256i high = _mm256_unpackhi_epi32(__m256i(x0), __m256i(x1));  // blocks 2, 3, 6, 7
  store(out, _mm256_permute2x128_si256(low, high, 0x20));
  store(out + 8, _mm256_permute2x128_si256(low, high, 0x31));
}

}  // namespace

void threefry4x64_blocks_avx2(const uint64_t (&counter)[4], const uint64_t (&key)[4], uint64_t* out,
                              size_t blocks) {
  constexpr int kGroups = static_cast<int>(kAvx2Blocks4x64 / 4);
  for (size_t b = 0; b < blocks; b += kAvx2Blocks4x64) {
    U64x4 x[kGroups][4];
    for (int g = 0; g < kGroups; ++g)
      threefry4x64_lanes<U64x4, 4>(counter, key, counter[0] + b + 4 * g, x[g]);
    for (int g = 0; g < kGroups; ++g)
      store_blocks4x64(x[g], out + 4 * (b + 4 * g));
  }
}

void threefry2x64_blocks_avx2(const uint64_t (&counter)[2], const uint64_t (&key)[2], uint64_t* out,
                              size_t blocks) {
  constexpr int kGroups = static_cast<int>(kAvx2Blocks2x64 / 4);
  for (size_t b = 0; b < blocks; b += kAvx2Blocks2x64) {
    U64x4 x0[kGroups], x1[kGroups];
    for (int g = 0; g < kGroups; ++g)
      threefry2x64_lanes<U64x4, 4>(counter, key, counter[0] + b + 4 * g, x0[g], x1[g]);
    for (int g = 0; g < kGroups; ++g)
      store_blocks2x64(x0[g], x1[g], out + 2 * (b + 4 * g));
  }
}

void threefry2x32_blocks_avx2(const uint32_t (&counter)[2], const uint32_t (&key)[2], uint32_t* out,
                              size_t blocks) {
  constexpr int kGroups = static_cast<int>(kAvx2Blocks2x32 / 8);
  for (size_t b = 0; b < blocks; b += kAvx2Blocks2x32) {
    U32x8 x0[kGroups], x1[kGroups];
    for (int g = 0; g < kGroups; ++g) {
      const auto first = static_cast<uint32_t>(counter[0] + b + 8 * g);
      threefry2x32_lanes<U32x8, 8>(counter, key, first, x0[g], x1[g]);
    }
    for (int g = 0; g < kGroups; ++g)
      store_blocks2x32(x0[g], x1[g], out + 2 * (b + 8 * g));
  }
}

}  // namespace qv
