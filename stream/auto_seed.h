// Automatic seeds (forced through qvbug.RNGSEED, else hardware, else clock) and the mapping of a seed
// given as a double onto an engine's seed range.
#pragma once

#include <cstdint>

namespace qv {

// method_label names the method whose seed it becomes in the message of a forced seed that had to be
// mapped (null: the forced seed's key stands in).
uint64_t auto_seed64(const char16_t* method_label = nullptr);
uint32_t auto_seed32(const char16_t* method_label = nullptr);
// True when a forced seed (qvbug.RNGSEED) becomes the seed of a stream whose engine has seed_bits as it
// is: a whole number from 1 to 2^64 - 1 for a 64-bit seed, to 2^32 - 1 for a narrower one. Any other
// value is truncated, cut to 32 bits, mapped or, for 0 or an engine without seed, not used at all.
bool forced_seed_taken_as_given(double forced, int32_t seed_bits);
// The largest forced seed taken as given for an engine with seed_bits: 2^64 - 1 or 2^32 - 1 (0: no seed).
uint64_t forced_seed_limit(int32_t seed_bits);

// 0 for the missing value or x <= 0; x itself when it is a whole number within limit; otherwise a
// whole number between 1 and limit - 1 taken from the mantissa bits of x. A NaN (other than the missing
// value) comes back as NaN and +infinity as +infinity (after the range report 0x8c7fe819): neither names
// a seed, and callers must not convert them to an integer.
double map_seed(double x, uint64_t limit);

}  // namespace qv
