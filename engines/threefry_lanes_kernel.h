// The Threefry rounds over vectors of lanes, one block per lane: included only by the kernel files,
// each compiled for its own instruction set, so everything here has internal linkage (no function of
// one instruction set can stand in for another's at link time). Word for word the rounds, rotations
// and key injections of threefry.cpp's scalar blocks; lane j encrypts the counter whose first word is
// the first counter plus j.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {
namespace {

constexpr uint64_t kLanesParity64 = 0x1BD11BDAA9FC1A22ULL;
constexpr uint32_t kLanesParity32 = 0x1BD11BDAU;

template <int Rotation, class V>
inline V rotate_left(V x) {
  constexpr int kBits = 8 * sizeof(x[0]);
  return (x << Rotation) | (x >> (kBits - Rotation));
}

// The first counter word of every lane: first + lane.
template <class V, int Lanes, class Word>
inline V lane_counters(Word first) {
  V lanes = {};
  for (int j = 0; j < Lanes; ++j)
    lanes[j] = static_cast<Word>(first + static_cast<Word>(j));
  return lanes;
}

// ---- Threefry-4x64-20 ------------------------------------------------------------------------------

template <int R0, int R1, class V>
inline void mix4_even_lanes(V (&x)[4]) {
  x[0] += x[1];
  x[1] = rotate_left<R0>(x[1]) ^ x[0];
  x[2] += x[3];
  x[3] = rotate_left<R1>(x[3]) ^ x[2];
}

template <int R0, int R1, class V>
inline void mix4_odd_lanes(V (&x)[4]) {
  x[0] += x[3];
  x[3] = rotate_left<R0>(x[3]) ^ x[0];
  x[2] += x[1];
  x[1] = rotate_left<R1>(x[1]) ^ x[2];
}

template <uint64_t S, class V>
inline void inject4_lanes(V (&x)[4], const uint64_t (&ks)[5]) {
  x[0] += ks[S % 5];
  x[1] += ks[(S + 1) % 5];
  x[2] += ks[(S + 2) % 5];
  x[3] += ks[(S + 3) % 5] + S;
}

// Four rounds with the rotations of rounds 0-3 (Low) or 4-7, then key injection S.
template <bool Low, uint64_t S, class V>
inline void four_rounds4(V (&x)[4], const uint64_t (&ks)[5]) {
  if constexpr (Low) {
    mix4_even_lanes<14, 16>(x);
    mix4_odd_lanes<52, 57>(x);
    mix4_even_lanes<23, 40>(x);
    mix4_odd_lanes<5, 37>(x);
  } else {
    mix4_even_lanes<25, 33>(x);
    mix4_odd_lanes<46, 12>(x);
    mix4_even_lanes<58, 22>(x);
    mix4_odd_lanes<32, 32>(x);
  }
  inject4_lanes<S>(x, ks);
}

template <class V, int Lanes>
[[gnu::always_inline]] inline void threefry4x64_lanes(const uint64_t (&counter)[4], const uint64_t (&key)[4],
                                                      uint64_t first, V (&x)[4]) {
  const uint64_t ks[5] = {key[0], key[1], key[2], key[3], key[0] ^ key[1] ^ key[2] ^ key[3] ^ kLanesParity64};
  x[0] = lane_counters<V, Lanes>(first) + ks[0];
  x[1] = (V{} + counter[1]) + ks[1];
  x[2] = (V{} + counter[2]) + ks[2];
  x[3] = (V{} + counter[3]) + ks[3];
  four_rounds4<true, 1>(x, ks);
  four_rounds4<false, 2>(x, ks);
  four_rounds4<true, 3>(x, ks);
  four_rounds4<false, 4>(x, ks);
  four_rounds4<true, 5>(x, ks);
}

// ---- Threefry-2x64-20 and Threefry-2x32-20 ---------------------------------------------------------

template <int Rotation, class V>
inline void mix2_lanes(V& x0, V& x1) {
  x0 += x1;
  x1 = rotate_left<Rotation>(x1) ^ x0;
}

template <class Word, Word S, class V>
inline void inject2_lanes(V& x0, V& x1, const Word (&ks)[3]) {
  x0 += ks[S % 3];
  x1 += static_cast<Word>(ks[(S + 1) % 3] + S);
}

template <int R0, int R1, int R2, int R3, class V>
inline void four_rounds2(V& x0, V& x1) {
  mix2_lanes<R0>(x0, x1);
  mix2_lanes<R1>(x0, x1);
  mix2_lanes<R2>(x0, x1);
  mix2_lanes<R3>(x0, x1);
}

template <class V, int Lanes, class Word, Word Parity, int... R>
[[gnu::always_inline]] inline void threefry2x_lanes_with(const Word (&counter)[2], const Word (&key)[2],
                                                         Word first, V& x0, V& x1) {
  constexpr int kR[8] = {R...};
  const Word ks[3] = {key[0], key[1], static_cast<Word>(key[0] ^ key[1] ^ Parity)};
  x0 = lane_counters<V, Lanes>(first) + ks[0];
  x1 = (V{} + counter[1]) + ks[1];
  four_rounds2<kR[0], kR[1], kR[2], kR[3]>(x0, x1);
  inject2_lanes<Word, 1>(x0, x1, ks);
  four_rounds2<kR[4], kR[5], kR[6], kR[7]>(x0, x1);
  inject2_lanes<Word, 2>(x0, x1, ks);
  four_rounds2<kR[0], kR[1], kR[2], kR[3]>(x0, x1);
  inject2_lanes<Word, 3>(x0, x1, ks);
  four_rounds2<kR[4], kR[5], kR[6], kR[7]>(x0, x1);
  inject2_lanes<Word, 4>(x0, x1, ks);
  four_rounds2<kR[0], kR[1], kR[2], kR[3]>(x0, x1);
  inject2_lanes<Word, 5>(x0, x1, ks);
}

template <class V, int Lanes>
[[gnu::always_inline]] inline void threefry2x64_lanes(const uint64_t (&counter)[2], const uint64_t (&key)[2],
                                                      uint64_t first, V& x0, V& x1) {
  threefry2x_lanes_with<V, Lanes, uint64_t, kLanesParity64, 16, 42, 12, 31, 16, 32, 24, 21>(counter, key,
                                                                                            first, x0, x1);
}

template <class V, int Lanes>
[[gnu::always_inline]] inline void threefry2x32_lanes(const uint32_t (&counter)[2], const uint32_t (&key)[2],
                                                      uint32_t first, V& x0, V& x1) {
  threefry2x_lanes_with<V, Lanes, uint32_t, kLanesParity32, 13, 15, 26, 6, 17, 29, 16, 24>(counter, key,
                                                                                           first, x0, x1);
}

}  // namespace
}  // namespace qv
