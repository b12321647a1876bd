// Threefry blocks in AVX-512: eight 64-bit or sixteen 32-bit lanes per vector, rotations in one
// instruction, several vectors' blocks per step, the lanes transposed back into block order. Compiled with
// -mavx512f; called only where the processor has AVX-512F.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics start from an undefined vector, which -Wmaybe-uninitialized misreads.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "engines/threefry_lanes_kernel.h"

namespace qv {
namespace {

using U64x8 = uint64_t __attribute__((vector_size(64)));
using U32x16 = uint32_t __attribute__((vector_size(64)));

inline void store512(void* out, __m512i v) {
  _mm512_storeu_si512(out, v);
}

// The halves of a vector through memory, which the compiler keeps in registers.
inline __m256i half(const U64x8& x, int which) {
  __m256i part;
  __builtin_memcpy(&part, reinterpret_cast<const char*>(&x) + 32 * which, sizeof part);
  return part;
}

// Interleaved pairs in 128-bit chunks c of low and high, put back in order: low.0 high.0 low.1 high.1
// and low.2 high.2 low.3 high.3.
inline void store_chunks_in_order(__m512i low, __m512i high, void* out, void* next) {
  const __m512i first = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
  const __m512i second = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
  store512(out, _mm512_permutex2var_epi64(low, first, high));
  store512(next, _mm512_permutex2var_epi64(low, second, high));
}

struct Avx512 {
  using u64 = U64x8;
  using u32 = U32x16;

  // Eight blocks of four words, the lower halves of the vectors first.
  static void store_blocks(const U64x8 (&x)[4], uint64_t* out) {
    store_blocks4x64(half(x[0], 0), half(x[1], 0), half(x[2], 0), half(x[3], 0), out);
    store_blocks4x64(half(x[0], 1), half(x[1], 1), half(x[2], 1), half(x[3], 1), out + 16);
  }

  // Eight blocks of two 64-bit words: each 128-bit chunk of the unpacked vectors is one block.
  static void store_blocks(const U64x8 (&x)[2], uint64_t* out) {
    const __m512i low = _mm512_unpacklo_epi64(__m512i(x[0]), __m512i(x[1]));   // blocks 0, 2, 4, 6
    const __m512i high = _mm512_unpackhi_epi64(__m512i(x[0]), __m512i(x[1]));  // blocks 1, 3, 5, 7
    store_chunks_in_order(low, high, out, out + 8);
  }

  // Sixteen blocks of two 32-bit words: each 128-bit chunk of the unpacked vectors is two blocks.
  static void store_blocks(const U32x16 (&x)[2], uint32_t* out) {
    const __m512i low = _mm512_unpacklo_epi32(__m512i(x[0]), __m512i(x[1]));   // blocks 0 1, 4 5, 8 9, 12 13
    const __m512i high = _mm512_unpackhi_epi32(__m512i(x[0]), __m512i(x[1]));  // blocks 2 3, 6 7, ...
    store_chunks_in_order(low, high, out, out + 16);
  }
};

}  // namespace

constinit const ThreefryKernels kThreefryKernelsAvx512 = kernels_of<Avx512>();

}  // namespace qv
