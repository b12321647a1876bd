// Several Threefry blocks at once for the bulk draws: the kernel of the instruction set chosen at
// start-up (engines/cpu_features.h) encrypts runs of consecutive counters; the baseline has no kernel
// and keeps the engines' own two-block loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engines/cpu_features.h"

namespace qv {

// Blocks per kernel step on path; 0 on the baseline.
size_t threefry_lane_blocks(SimdPath path, const uint64_t (&counter)[4]);
size_t threefry_lane_blocks(SimdPath path, const uint64_t (&counter)[2]);
size_t threefry_lane_blocks(SimdPath path, const uint32_t (&counter)[2]);

// out[Width * b + i] = word i of the block of (counter[0] + b, counter[1], ...) under key, for
// b < blocks: a multiple of the path's blocks per step, with counter[0] + blocks not wrapping.
void threefry_blocks(SimdPath path, const uint64_t (&counter)[4], const uint64_t (&key)[4], uint64_t* out,
                     size_t blocks);
void threefry_blocks(SimdPath path, const uint64_t (&counter)[2], const uint64_t (&key)[2], uint64_t* out,
                     size_t blocks);
void threefry_blocks(SimdPath path, const uint32_t (&counter)[2], const uint32_t (&key)[2], uint32_t* out,
                     size_t blocks);

// For a fill whose buffer is empty: the words of the blocks of counter, counter + 1, ... converted by
// Conversion, in runs of whole kernel steps while one is wanted, counter[0] does not wrap and every
// word is one the slot takes as it is. The state is then what the scalar draws leave after those
// words: the counter that many blocks on, the last block in the buffer (output), the buffer empty.
// Returns the number of values written.
template <class Conversion, class Word, int Width, class Out>
size_t fill_from_lanes(Word (&counter)[Width], const Word (&key)[Width], Word (&output)[Width], Out* out,
                       size_t count) {
  const SimdPath path = simd_path();
  const size_t step = threefry_lane_blocks(path, counter);
  if (step == 0) return 0;
  constexpr size_t kRunBlocks = 64;
  Word words[kRunBlocks * Width];
  size_t done = 0;
  for (;;) {
    size_t blocks = (count - done) / Width;
    if (blocks > kRunBlocks) blocks = kRunBlocks;
    blocks -= blocks % step;
    if (blocks == 0 || counter[0] > std::numeric_limits<Word>::max() - blocks) return done;
    threefry_blocks(path, counter, key, words, blocks);
    size_t usable = 0;
    while (usable < blocks * Width && Conversion::usable(words[usable]))
      ++usable;
    const size_t kept = usable / Width;
    for (size_t i = 0; i < kept * Width; ++i)
      out[done + i] = Conversion::convert(words[i]);
    if (kept == 0) return done;
    std::memcpy(output, words + (kept - 1) * Width, sizeof output);
    counter[0] = static_cast<Word>(counter[0] + kept);
    done += kept * Width;
    if (kept < blocks) return done;
  }
}

}  // namespace qv
