// Several Threefry blocks at once for the bulk draws: the kernel of the instruction set chosen at
// start-up (engines/cpu_features.h) encrypts runs of consecutive counters; the baseline has no kernel
// and keeps the engines' own two-block loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engines/cpu_features.h"
#include "engines/threefry_lanes_kernels.h"

namespace qv {

// The kernel of path for the cipher shape of counter; none on the baseline.
template <class Word, int Width>
const ThreefryKernel<Word, Width>* threefry_kernel(SimdPath path, const Word (&)[Width]) {
  const ThreefryKernels* kernels = path == SimdPath::kAvx512 ? &kThreefryKernelsAvx512
                                   : path == SimdPath::kAvx2 ? &kThreefryKernelsAvx2
                                                             : nullptr;
  if (kernels == nullptr) return nullptr;
  if constexpr (Width == 4) {
    return &kernels->fry4x64;
  } else if constexpr (sizeof(Word) == 8) {
    return &kernels->fry2x64;
  } else {
    return &kernels->fry2x32;
  }
}

// Blocks per kernel step on path; 0 on the baseline.
template <class Word, int Width>
size_t threefry_lane_blocks(SimdPath path, const Word (&counter)[Width]) {
  const ThreefryKernel<Word, Width>* kernel = threefry_kernel(path, counter);
  return kernel != nullptr ? kernel->blocks_per_step : 0;
}

// out[Width * b + i] = word i of the block of (counter[0] + b, counter[1], ...) under key, for
// b < blocks: a multiple of the path's blocks per step, with counter[0] + blocks not wrapping.
template <class Word, int Width>
void threefry_blocks(SimdPath path, const Word (&counter)[Width], const Word (&key)[Width], Word* out,
                     size_t blocks) {
  const ThreefryKernel<Word, Width>* kernel = threefry_kernel(path, counter);
  if (kernel != nullptr) kernel->blocks(counter, key, out, blocks);
}

// For a fill whose buffer is empty: the words of the blocks of counter, counter + 1, ... converted by
// Conversion, in runs of whole kernel steps while one is wanted, counter[0] does not wrap and every
// word is one the slot takes as it is. The state is then what the scalar draws leave after those
// words: the counter that many blocks on, the last block in the buffer (output), the buffer empty.
// Returns the number of values written.
template <class Conversion, class Word, int Width, class Out>
size_t fill_from_lanes(Word (&counter)[Width], const Word (&key)[Width], Word (&output)[Width], Out* out,
                       size_t count) {
  const ThreefryKernel<Word, Width>* kernel = threefry_kernel(simd_path(), counter);
  if (kernel == nullptr) return 0;
  const size_t step = kernel->blocks_per_step;
  constexpr size_t kRunBlocks = 64;
  Word words[kRunBlocks * Width];
  size_t done = 0;
  for (;;) {
    size_t blocks = (count - done) / Width;
    if (blocks > kRunBlocks) blocks = kRunBlocks;
    blocks -= blocks % step;
    if (blocks == 0 || counter[0] > std::numeric_limits<Word>::max() - blocks) return done;
    kernel->blocks(counter, key, words, blocks);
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
