// The Mersenne Twisters' regeneration and MT64's tempering in AVX2, for processors that have it
// (engines/cpu_features.h); the same words as the engines' own loops, in vectors of eight 32-bit or
// four 64-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// The twist of all 624 (312) words in place, with the engines' mend of a state of nothing but zeros.
void mt32_regenerate_avx2(uint32_t* mt);
void mt64_regenerate_avx2(uint64_t* mt);

// MT32's tempering of mt[0 ..] into out, eight words at a time while eight are left and none of the
// eight tempers to 0 (a zero output is skipped, which the caller's word-at-a-time loop does). Returns
// how many words it wrote: a multiple of 8, at most count.
size_t mt32_temper_nonzero_avx2(const uint32_t* mt, uint32_t* out, size_t count);

// out[i] = MT64's tempering of mt[i], for i < count.
void mt64_temper_avx2(const uint64_t* mt, uint64_t* out, size_t count);

}  // namespace qv
