// Threefry blocks in AVX2: four 64-bit or eight 32-bit lanes per vector, several vectors' blocks per step
// (independent chains for the processor to overlap), the lanes transposed back into block order.
// Compiled with -mavx2; called only where the processor has AVX2.
#include <immintrin.h>

#include "engines/threefry_lanes_kernel.h"

namespace qv {
namespace {

using U64x4 = uint64_t __attribute__((vector_size(32)));
using U32x8 = uint32_t __attribute__((vector_size(32)));

inline void store(void* out, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(out), v);
}

struct Avx2 {
  using u64 = U64x4;
  using u32 = U32x8;

  // Four blocks of four words: lane j of x[i] is word i of block j.
  static void store_blocks(const U64x4 (&x)[4], uint64_t* out) {
    store_blocks4x64(__m256i(x[0]), __m256i(x[1]), __m256i(x[2]), __m256i(x[3]), out);
  }

  // Four blocks of two 64-bit words, or eight of two 32-bit words.
  static void store_blocks(const U64x4 (&x)[2], uint64_t* out) {
    const __m256i low = _mm256_unpacklo_epi64(__m256i(x[0]), __m256i(x[1]));   // blocks 0 and 2
    const __m256i high = _mm256_unpackhi_epi64(__m256i(x[0]), __m256i(x[1]));  // blocks 1 and 3
    store(out, _mm256_permute2x128_si256(low, high, 0x20));
    store(out + 4, _mm256_permute2x128_si256(low, high, 0x31));
  }

  static void store_blocks(const U32x8 (&x)[2], uint32_t* out) {
    const __m256i low = _mm256_unpacklo_epi32(__m256i(x[0]), __m256i(x[1]));   // blocks 0, 1, 4, 5
    const __m256i high = _mm256_unpackhi_epi32(__m256i(x[0]), __m256i(x[1]));  // blocks 2, 3, 6, 7
    store(out, _mm256_permute2x128_si256(low, high, 0x20));
    store(out + 8, _mm256_permute2x128_si256(low, high, 0x31));
  }
};

}  // namespace

constinit const ThreefryKernels kThreefryKernelsAvx2 = kernels_of<Avx2>();

}  // namespace qv
