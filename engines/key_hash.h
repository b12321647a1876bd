// MurmurHash3 finalisers and key hashes, used by seeding, keys and the automatic seeds.
#pragma once

#include <cstdint>

namespace qv {

uint32_t fmix32(uint32_t h);
uint64_t fmix64(uint64_t k);
// MurmurHash3_x86_32 of length bytes with the given seed.
uint32_t key_hash32(const void* bytes, int32_t length, uint32_t seed);
// The 64-bit key hash (see key_hash.cpp for its definition).
uint64_t key_hash64(const void* bytes, int32_t length, uint64_t seed);

}  // namespace qv
