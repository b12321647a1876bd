// Shared by the 32-bit Mersenne Twister engines and MT64: filling the 2496 generator bytes from a byte
// string.
#pragma once

#include <cstdint>

namespace qv {

// The generator bytes of a Mersenne Twister state, both widths: 624 words of 32 bits or 312 of 64.
inline constexpr int32_t kMtStateBytes = 2496;

// Fills the 2496 generator bytes at state (seen as 312 little-endian 64-bit words) from length bytes.
// Returns 0 for no bytes, 2 when the bytes cover the state, 3 when mode bit 0x2 repeated them, 1 when
// mode bit 0x1 overwrote only the bytes given, else 4 (the rest extended by an fmix64 chain). The
// position word that follows the generator bytes is never touched.
int32_t mt_seed_bytes(void* state, const char* bytes, int32_t length, int32_t mode);

}  // namespace qv
