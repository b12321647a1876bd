// MurmurHash3 finalisers and key hashes, used by seeding, keys and the automatic seeds.
#pragma once

#include <cstdint>

#include "qvalea/engines/fmix.hpp"

namespace qv {

using qvalea::engines::fmix32;
using qvalea::engines::fmix64;
// MurmurHash3_x86_32 of length bytes with the given seed.
uint32_t key_hash32(const void* bytes, int32_t length, uint32_t seed);
// The 64-bit key hash: the block loop of MurmurHash3_x64_128 over count 64-bit words (an odd count is
// completed by the word fmix64(seed)), seed in both lanes, finalised to one word (h1 XOR h2).
uint64_t key_hash64(const void* words, int32_t count, uint64_t seed);

}  // namespace qv
