// The Threefry counter engines FRY2X64, FRY2X32 and FRY4X64 as one type per shape: Random123's
// Threefry-2x64-20, Threefry-2x32-20 and Threefry-4x64-20 block ciphers encrypting a block counter under
// a key, the words of each block handed out in turn. Also the block functions as free calls with
// Random123's counter/key shape: qvalea::threefry4x64(counter, key) is Random123's threefry4x64(ctr, key).
// The module's engines and the typed engines of qvalea/engines.hpp are both made from it. Standard
// library only.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "qvalea/engines/fmix.hpp"
#include "qvalea/engines/layout.hpp"
#include "qvalea/engines/native_word.hpp"

namespace qvalea::engines {

namespace threefry_rounds {

// Key schedule parity (Skein's C240).
inline constexpr uint64_t parity64 = 0x1BD11BDAA9FC1A22ULL;
inline constexpr uint32_t parity32 = 0x1BD11BDAU;

// Rotation constants R_64x2_r_0, R_32x2_r_0 and (R_64x4_r_0, R_64x4_r_1) for r = 0 .. 7.
inline constexpr int rotation2x64[8] = {16, 42, 12, 31, 16, 32, 24, 21};
inline constexpr int rotation2x32[8] = {13, 15, 26, 6, 17, 29, 16, 24};
inline constexpr int rotation4x64[8][2] = {{14, 16}, {52, 57}, {23, 40}, {5, 37},
                                           {25, 33}, {46, 12}, {58, 22}, {32, 32}};

template <class Word>
inline constexpr Word parity = sizeof(Word) == 8 ? static_cast<Word>(parity64) : static_cast<Word>(parity32);
template <class Word>
inline constexpr const int (&rotation2)[8] = sizeof(Word) == 8 ? rotation2x64 : rotation2x32;

// The rounds below take a word, or a vector of words (one block per lane) in the module's lane kernels,
// with Word the type of one word.
template <int Rotation, class Word, class V>
QVALEA_ALWAYS_INLINE V rotate_left(V x) {
  return (x << Rotation) | (x >> (8 * static_cast<int>(sizeof(Word)) - Rotation));
}

template <int Rotation, class Word, class V>
QVALEA_ALWAYS_INLINE void mix(V& x0, V& x1) {
  x0 += x1;
  x1 = rotate_left<Rotation, Word>(x1) ^ x0;
}

// Round r of the two-word cipher; every fourth is followed by key injection s = r / 4 + 1: subkey s of
// the three-word schedule, plus s.
template <int Round, class Word, class V>
QVALEA_ALWAYS_INLINE void round2(V& x0, V& x1, const Word (&ks)[3]) {
  mix<rotation2<Word>[Round % 8], Word>(x0, x1);
  if constexpr (Round % 4 == 3) {
    constexpr Word s = Round / 4 + 1;
    x0 += ks[s % 3];
    x1 += static_cast<Word>(ks[(s + 1) % 3] + s);
  }
}

// Round r of the four-word cipher: even rounds pair (x0, x1) and (x2, x3), odd rounds (x0, x3) and
// (x2, x1). Every fourth is followed by key injection s = r / 4 + 1: subkey s of the five-word
// schedule, plus s on the last word.
template <int Round, class V>
QVALEA_ALWAYS_INLINE void round4(V (&x)[4], const uint64_t (&ks)[5]) {
  constexpr bool odd = Round % 2 == 1;
  mix<rotation4x64[Round % 8][0], uint64_t>(x[0], x[odd ? 3 : 1]);
  mix<rotation4x64[Round % 8][1], uint64_t>(x[2], x[odd ? 1 : 3]);
  if constexpr (Round % 4 == 3) {
    constexpr uint64_t s = Round / 4 + 1;
    x[0] += ks[s % 5];
    x[1] += ks[(s + 1) % 5];
    x[2] += ks[(s + 2) % 5];
    x[3] += ks[(s + 3) % 5] + s;
  }
}

// The twenty rounds over x, whose key schedule ks has already been added.
template <class Word, class V, int... Round>
QVALEA_ALWAYS_INLINE void rounds(V (&x)[2], const Word (&ks)[3], std::integer_sequence<int, Round...>) {
  (round2<Round>(x[0], x[1], ks), ...);
}
template <class V, int... Round>
QVALEA_ALWAYS_INLINE void rounds(V (&x)[4], const uint64_t (&ks)[5], std::integer_sequence<int, Round...>) {
  (round4<Round>(x, ks), ...);
}
template <class Word, int Width, class V>
QVALEA_ALWAYS_INLINE void encrypt(V (&x)[Width], const Word (&ks)[Width + 1]) {
  rounds(x, ks, std::make_integer_sequence<int, 20>{});
}

// The key words followed by their parity word. Written out word by word: as a loop the compiler
// vectorises it into a mix of vector and scalar work that makes the scalar draw slower.
template <class Word, int Width>
QVALEA_ALWAYS_INLINE void key_schedule(const Word (&key)[Width], Word (&ks)[Width + 1]) {
  ks[0] = key[0];
  ks[1] = key[1];
  if constexpr (Width == 4) {
    ks[2] = key[2];
    ks[3] = key[3];
    ks[4] = key[0] ^ key[1] ^ key[2] ^ key[3] ^ parity64;
  } else {
    ks[2] = static_cast<Word>(key[0] ^ key[1] ^ parity<Word>);
  }
}

template <class Word, int Width>
inline void block(const Word (&counter)[Width], const Word (&key)[Width], Word (&output)[Width]) {
  Word ks[Width + 1];
  key_schedule(key, ks);
  if constexpr (Width == 4) {
    uint64_t x[4] = {counter[0] + ks[0], counter[1] + ks[1], counter[2] + ks[2], counter[3] + ks[3]};
    encrypt<Word, Width>(x, ks);
    output[0] = x[0];
    output[1] = x[1];
    output[2] = x[2];
    output[3] = x[3];
  } else {
    Word x[2] = {static_cast<Word>(counter[0] + ks[0]), static_cast<Word>(counter[1] + ks[1])};
    encrypt<Word, Width>(x, ks);
    output[0] = x[0];
    output[1] = x[1];
  }
}

}  // namespace threefry_rounds

// output_index says which output word the next draw takes; 0 also means the block of counter is yet to
// be computed. When it is not 0, output holds the block of the current counter and key. The next word
// is thus word output_index of block counter: its position is counter * Width + output_index.
template <class W, int Width>
struct threefry : native_word<W> {
  static constexpr int width = Width;
  static constexpr const char* name = Width == 4 ? "FRY4X64" : sizeof(W) == 8 ? "FRY2X64" : "FRY2X32";

  struct state_type {
    W counter[Width];
    W key[Width];
    W output[Width];
    W output_index;
    bool operator==(const state_type&) const = default;
  };
  static constexpr state_field fields[] = {
      QVALEA_STATE_FIELD(state_type, counter), QVALEA_STATE_FIELD(state_type, key),
      QVALEA_STATE_FIELD(state_type, output), QVALEA_STATE_FIELD(state_type, output_index)};

  static void compute_block(state_type& s) { threefry_rounds::block(s.counter, s.key, s.output); }

  // The counter as one little-endian number; the all-ones counter wraps to zero.
  static void increment_counter(state_type& s) {
    for (auto& word : s.counter) {
      if (++word != 0) return;
    }
  }

  // The native draw: a block per Width words, the counter moving on once its last word has been taken.
  static W next(state_type& s) {
    if (s.output_index == 0) compute_block(s);
    // The index is bounded here as well as by the state check: a buffer index past the width reads a
    // word of the buffer and then starts the next block.
    const W word = s.output[s.output_index % Width];
    if (++s.output_index >= Width) {
      s.output_index = 0;
      increment_counter(s);
    }
    return word;
  }

  // Seeding: key (s, fmix(s + 1), ...), block 1 next, empty buffer. Replaces any key or key offset.
  static void seed(state_type& s, uint64_t seed) {
    if constexpr (Width == 4) {
      s = state_type{
          {1, 0, 0, 0}, {seed, fmix64(seed + 1), fmix64(seed + 2), fmix64(seed + 3)}, {0, 0, 0, 0}, 0};
    } else if constexpr (sizeof(W) == 8) {
      s = state_type{{1, 0}, {seed, fmix64(seed + 1)}, {0, 0}, 0};
    } else {
      const auto seed32 = static_cast<uint32_t>(seed);
      s = state_type{{1, 0}, {seed32, fmix32(seed32 + 1)}, {0, 0}, 0};
    }
  }

  // A key is mixed into key word 1.
  static void key(state_type& s, W key) { s.key[1] ^= fmix(key); }

  // The key offset: of FRY2X64 and FRY2X32 it replaces the high counter word; of FRY4X64 it is mixed
  // into key word 2 and the counter stays as it is.
  static void key_offset(state_type& s, W offset) {
    if constexpr (Width == 4) {
      s.key[2] ^= fmix64(offset);
    } else {
      s.counter[1] = fmix(offset);
    }
  }

  // Position p is native word p since seeding: a freshly seeded engine hands out block 1 first, so that
  // is word p mod Width of block 1 + p / Width in the first counter word. The other counter words keep
  // their values (the key offset of FRY2X64 and FRY2X32 lives in the second one). The block is computed
  // at once when that word is not its first. 1 + p / Width fits the first counter word for every
  // position the slot takes, so no carry is needed.
  template <class Position>
  static void seek(state_type& s, Position position) {
    s.counter[0] = static_cast<W>(1 + position / Width);
    s.output_index = static_cast<W>(position % Width);
    if (s.output_index != 0) compute_block(s);
  }

  // Adds (or subtracts) a number of blocks to the counter as one little-endian number, wrapping at its
  // top.
  template <bool Subtract>
  static void move_blocks(state_type& s, uint64_t blocks) {
    uint64_t rest = blocks;
    bool carry = false;
    for (auto& word : s.counter) {
      const W step = static_cast<W>(rest);
      if constexpr (sizeof(W) < sizeof(uint64_t)) {
        rest >>= 8 * sizeof(W);
      } else {
        rest = 0;
      }
      const W before = word;
      if constexpr (Subtract) {
        word = static_cast<W>(word - step - (carry ? 1 : 0));
        carry = carry ? word >= before : word > before;
      } else {
        word = static_cast<W>(word + step + (carry ? 1 : 0));
        carry = carry ? word <= before : word < before;
      }
      if (rest == 0 && !carry) return;
    }
  }
  static void add_blocks(state_type& s, uint64_t blocks) { move_blocks<false>(s, blocks); }
  static void subtract_blocks(state_type& s, uint64_t blocks) { move_blocks<true>(s, blocks); }

  // Moves the engine on by n native words, leaving the state exactly as n draws leave it. Words still
  // buffered from the current block keep their values when the move stays inside it (a key applied since
  // then takes effect from the next block, as for draws). Landing on a block boundary leaves the block
  // just finished in the buffer, as drawing its last word does.
  static void advance(state_type& s, uint64_t n) {
    if (n == 0) return;
    const uint64_t taken = s.output_index;
    const uint64_t index = taken + n % Width;
    const uint64_t blocks = n / Width + index / Width;
    s.output_index = static_cast<W>(index % Width);
    if (blocks == 0) {
      if (taken == 0) compute_block(s);
      return;
    }
    if (s.output_index != 0) {
      add_blocks(s, blocks);
      compute_block(s);
      return;
    }
    add_blocks(s, blocks - 1);
    compute_block(s);
    add_blocks(s, 1);
  }

  // Moves the engine back by n native words: the state that n draws from it lead to this one (the key
  // as it is now). The buffer holds what those draws leave: the block of the counter when the index is
  // inside it, the block before at a block boundary.
  static void backstep(state_type& s, uint64_t n) {
    if (n == 0) return;
    const uint64_t taken = s.output_index;
    const uint64_t back = n % Width;
    uint64_t blocks = n / Width;
    uint64_t index = taken;
    if (back > index) {
      ++blocks;
      index += Width;
    }
    index -= back;
    s.output_index = static_cast<W>(index);
    subtract_blocks(s, blocks);
    if (index != 0) {
      compute_block(s);
      return;
    }
    subtract_blocks(s, 1);
    compute_block(s);
    add_blocks(s, 1);
  }

  // Native words since seeding, when the first counter word tells it (FRY2X64, FRY2X32; FRY4X64 while
  // the other counter words are 0): (counter - 1) * Width + index, as seek() takes it. False when the
  // position does not fit 64 bits. The second counter word of the two-word engines holds the key offset,
  // so FRY2X32's positions count modulo 2^33.
  static bool position(const state_type& s, uint64_t* words) {
    for (int i = (Width == 4 ? 1 : 2); i < Width; ++i)
      if (s.counter[i] != 0) return false;
    const uint64_t blocks = static_cast<uint64_t>(static_cast<W>(s.counter[0] - 1));
    if (blocks > (UINT64_MAX - (Width - 1)) / Width) return false;
    *words = blocks * Width + s.output_index;
    return true;
  }

  // Every counter, key and buffer is reachable (a key applied after a block leaves the buffer of the old
  // key); the buffer index is below the width.
  static const char* check(const state_type& s) {
    if (s.output_index >= Width)
      return Width == 2 ? "output_index is outside 0..1" : "output_index is outside 0..3";
    return nullptr;
  }
};

using fry2x64 = threefry<uint64_t, 2>;
using fry2x32 = threefry<uint32_t, 2>;
using fry4x64 = threefry<uint64_t, 4>;

}  // namespace qvalea::engines

namespace qvalea {

// The Threefry-20 block functions with Random123's counter/key shape: threefry4x64(counter, key) is the
// block Random123's threefry4x64(ctr, key) gives for the same words. The names are in parentheses so
// that Random123's macros of the same names leave them alone; where its header is included, a call is
// written (qvalea::threefry4x64)(counter, key).
template <class Word, std::size_t Width>
std::array<Word, Width> threefry_block(const std::array<Word, Width>& counter,
                                       const std::array<Word, Width>& key) {
  Word c[Width], k[Width], out[Width];
  for (std::size_t i = 0; i < Width; ++i) {
    c[i] = counter[i];
    k[i] = key[i];
  }
  engines::threefry_rounds::block(c, k, out);
  std::array<Word, Width> result;
  for (std::size_t i = 0; i < Width; ++i)
    result[i] = out[i];
  return result;
}

inline std::array<uint64_t, 4>(threefry4x64)(const std::array<uint64_t, 4>& counter,
                                             const std::array<uint64_t, 4>& key) {
  return threefry_block(counter, key);
}
inline std::array<uint64_t, 2>(threefry2x64)(const std::array<uint64_t, 2>& counter,
                                             const std::array<uint64_t, 2>& key) {
  return threefry_block(counter, key);
}
inline std::array<uint32_t, 2>(threefry2x32)(const std::array<uint32_t, 2>& counter,
                                             const std::array<uint32_t, 2>& key) {
  return threefry_block(counter, key);
}

}  // namespace qvalea
