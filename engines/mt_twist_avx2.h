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

// out[i] = MT64's tempering of mt[i], for i < count.
void mt64_temper_avx2(const uint64_t* mt, uint64_t* out, size_t count);

}  // namespace qv
