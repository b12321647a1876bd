// Peers for the engine benchmarks: Random123's Threefry ciphers behind the engines' buffer discipline,
// and the engines' uniform rules applied to a peer's words.
#pragma once

#include <cstdint>

#include "engines/conversions.h"

namespace qvbench {

// Random123's cipher behind the same buffer: a block when the index is 0, the counter bumped after the
// block's last word. Key0 is the first key word (the seed), 12345 the second.
template <class Cipher, uint64_t Key0>
struct BufferedThreefry {
  using Word = typename Cipher::ctr_type::value_type;
  static constexpr unsigned kWidth = Cipher::ctr_type::static_size;
  typename Cipher::ctr_type counter{};
  typename Cipher::key_type key{};
  typename Cipher::ctr_type output{};
  unsigned index = 0;

  BufferedThreefry() {
    counter[0] = 1;
    key[0] = static_cast<Word>(Key0);
    key[1] = 12345;
  }
  Word operator()() {
    if (index == 0) output = Cipher()(counter, key);
    const Word word = output[index];
    if (++index == kWidth) {
      index = 0;
      counter.incr();
    }
    return word;
  }
};

// The uniform rule of the engines' uniform slot over a peer's words, with the same conversion of a
// word to double: u64_redraw for 64-bit words, u32_redraw for 32-bit ones.
template <class Generator>
double peer_uniform(Generator& g) {
  if constexpr (sizeof(g()) == 8) {
    for (;;) {
      const uint64_t x = g();
      if (x == 0) continue;
      const double r = qv::u64_to_double(x) * 0x1p-64;
      if (r != 1.0) return r;
    }
  } else {
    uint32_t u = g();
    for (int draws = 1; u == 0 && draws < 99; ++draws)
      u = g();
    return u * 0x1p-32;
  }
}

}  // namespace qvbench
