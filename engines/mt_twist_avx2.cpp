// The Mersenne Twisters in AVX2. As in the engines' SSE2 loops, a block of words reads each successor
// before the block writes it and the middle words are at least 156 positions away, so the blocks give
// exactly the sequential order. Compiled with -mavx2 and self-contained: nothing here has a name that
// code of another instruction set could share.
#include "engines/mt_twist_avx2.h"

#include <immintrin.h>

namespace qv {
namespace {

template <class V>
inline V load(const void* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
inline void store(void* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// The upper bits of current joined to the lower bits of next, shifted right once, the matrix added
// where that joined word is odd, all XORed into middle: for a word or a vector of words.
template <class Word, Word Upper, Word Lower, Word Matrix, class W>
inline W twist(W current, W next, W middle) {
  const W y = (current & Upper) | (next & Lower);
  const W odd = -(y & 1);
  return middle ^ (y >> 1) ^ (odd & Matrix);
}

template <class Word>
struct Vector256;
template <>
struct Vector256<uint32_t> {
  using type = uint32_t __attribute__((vector_size(32)));
};
template <>
struct Vector256<uint64_t> {
  using type = uint64_t __attribute__((vector_size(32)));
};

// N words, middle distance M; Mend is the word 0 takes when the whole regeneration gave zeros.
template <class Word, int N, int M, Word Upper, Word Lower, Word Matrix, Word Mend>
inline void regenerate(Word* mt) {
  using V = typename Vector256<Word>::type;
  constexpr int kLanes = 32 / sizeof(Word);
  constexpr int kWrap = N - M;
  V any_bits = {};
  Word any_word = 0;
  int k = 0;
  for (; k + kLanes <= kWrap; k += kLanes) {
    const V fresh =
        twist<Word, Upper, Lower, Matrix>(load<V>(mt + k), load<V>(mt + k + 1), load<V>(mt + k + M));
    store(mt + k, fresh);
    any_bits |= fresh;
  }
  for (; k < kWrap; ++k) {
    mt[k] = twist<Word, Upper, Lower, Matrix>(mt[k], mt[k + 1], mt[k + M]);
    any_word |= mt[k];
  }
  for (; k + kLanes <= N - 1; k += kLanes) {
    const V fresh =
        twist<Word, Upper, Lower, Matrix>(load<V>(mt + k), load<V>(mt + k + 1), load<V>(mt + k - kWrap));
    store(mt + k, fresh);
    any_bits |= fresh;
  }
  for (; k < N - 1; ++k) {
    mt[k] = twist<Word, Upper, Lower, Matrix>(mt[k], mt[k + 1], mt[k - kWrap]);
    any_word |= mt[k];
  }
  mt[N - 1] = twist<Word, Upper, Lower, Matrix>(mt[N - 1], mt[0], mt[M - 1]);
  any_word |= mt[N - 1];
  for (int j = 0; j < kLanes; ++j)
    any_word |= any_bits[j];
  if (any_word == 0) mt[0] = Mend;
}

inline __m256i temper4(__m256i y) {
  y = _mm256_xor_si256(y,
                       _mm256_and_si256(_mm256_srli_epi64(y, 29), _mm256_set1_epi64x(0x5555555555555555LL)));
  y = _mm256_xor_si256(y,
                       _mm256_and_si256(_mm256_slli_epi64(y, 17), _mm256_set1_epi64x(0x71d67fffeda60000LL)));
  y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi64(y, 37),
                                           _mm256_set1_epi64x(static_cast<int64_t>(0xfff7eee000000000ULL))));
  return _mm256_xor_si256(y, _mm256_srli_epi64(y, 43));
}

inline uint64_t temper1(uint64_t y) {
  y ^= (y >> 29) & 0x5555555555555555ULL;
  y ^= (y << 17) & 0x71d67fffeda60000ULL;
  y ^= (y << 37) & 0xfff7eee000000000ULL;
  return y ^ (y >> 43);
}

}  // namespace

void mt32_regenerate_avx2(uint32_t* mt) {
  regenerate<uint32_t, 624, 397, 0x80000000U, 0x7fffffffU, 0x9908b0dfU, 0x80000000U>(mt);
}

void mt64_regenerate_avx2(uint64_t* mt) {
  regenerate<uint64_t, 312, 156, 0xffffffff80000000ULL, 0x000000007fffffffULL, 0xb5026f5aa96619e9ULL,
             uint64_t{1} << 63>(mt);
}

void mt64_temper_avx2(const uint64_t* mt, uint64_t* out, size_t count) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        temper4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i))));
  for (; i < count; ++i)
    out[i] = temper1(mt[i]);
}

}  // namespace qv
