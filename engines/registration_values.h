// The fixed registration values of the engines: names, descriptions, capability bits, the
// storage that describe reports, the size of the generator state proper, seed width and limits.
#pragma once

#include <cstdint>

#include "engines/rng_method.h"

namespace qv::registration {

// Supplies one constant record per engine, which its registration routine hands to
// begin_registration and may also use as a template argument or in a static_assert, so sizes are
// checked while compiling. The initialisers are positional: name, wide name, description, flags,
// storage, state_bytes, state_bits, seed_bits, max_seed, max_key. In every record state_bits is 8
// times state_bytes, storage is at least state_bytes, and max_key is 0 exactly when no key flag is
// set. Swapping two neighbouring numbers would still compile, so keep these relations when
// editing.
inline constexpr uint64_t kMax64 = 0xffffffffffffffffULL;
inline constexpr uint64_t kMax32 = 0xffffffffULL;
// The largest PCG keys: the increment 2k + 1 still fits the state word.
inline constexpr uint64_t kMax63 = kMax64 >> 1;
// 0xffffffff >> 1 is 0x7fffffff, and 2 * 0x7fffffff + 1 = 0xffffffff just fills a 32-bit word. A
// key of 0x80000000 would wrap to increment 1, the same as key 0.
inline constexpr uint64_t kMax31 = kMax32 >> 1;

// XORGENS and RANUNI carry their generator sizes (520 bytes: 64 words and a Weyl counter; one 31-bit
// value in 4 bytes) without claiming RNGF_STATE_BITS, so that only the stateless hardware engine has a
// state_bytes of 0 and method selection demands the hardware generator for it alone.
inline constexpr EngineRegistration kXor64{
    "XOR64",
    u"XOR64",
    "64-bit XORSHIFT64*",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED64 | RNGF_OUT64,
    8,
    8,
    64,
    64,
    kMax64,
    0};
inline constexpr EngineRegistration kXor128{
    "XOR128",
    u"XOR128",
    "64-bit XORSHIFT128+",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED64 | RNGF_OUT64,
    16,
    16,
    128,
    64,
    kMax64,
    0};
// The state proper is 128 bytes, 1024 / 8; describe reports 8 bytes more because storage counts
// everything the engine keeps in the state area.
inline constexpr EngineRegistration kXor1024{
    "XOR1024",
    u"XOR1024",
    "64-bit XORSHIFT1024*",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED64 | RNGF_OUT64,
    136,
    128,
    1024,
    64,
    kMax64,
    0};
// Same split as XOR1024: 4096 / 8 = 512 bytes of state proper, and 8 further bytes in storage.
inline constexpr EngineRegistration kXor4096{
    "XOR4096",
    u"XOR4096",
    "64-bit XORSHIFT4096*",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED64 | RNGF_OUT64,
    520,
    512,
    4096,
    64,
    kMax64,
    0};
// 64 words and the counter make 65 * 8 = 520 bytes, hence 4160 bits; storage adds another 8.
inline constexpr EngineRegistration kXorgens{"XORGENS",
                                             u"XORGENS",
                                             "64-bit XORGENS*",
                                             RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_SEED64 | RNGF_OUT64,
                                             528,
                                             520,
                                             4160,
                                             64,
                                             kMax64,
                                             0};
// Only 16 of the 56 stored bytes count as generator state. The key, key-offset and seek flags are
// all the 64-bit ones, matching seed_bits 64, which sends a stream to the 64-bit seed and key
// slots.
inline constexpr EngineRegistration kFry2x64{"FRY2X64",
                                             u"FRY2X64",
                                             "64-bit Random123 2x64-bit Threefry",
                                             RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS |
                                                 RNGF_SEED64 | RNGF_KEY64 | RNGF_KEY_OFFSET64 | RNGF_SEEK64 |
                                                 RNGF_OUT64,
                                             56,
                                             16,
                                             128,
                                             64,
                                             kMax64,
                                             kMax64};
// Half of every FRY2X64 size, with the 32-bit flag of each pair; seed_bits 32 is not above 32, so
// a stream keeps to the 32-bit slots.
inline constexpr EngineRegistration kFry2x32{"FRY2X32",
                                             u"FRY2X32",
                                             "32-bit Random123 2x32-bit Threefry",
                                             RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS |
                                                 RNGF_SEED32 | RNGF_KEY32 | RNGF_KEY_OFFSET32 | RNGF_SEEK32 |
                                                 RNGF_OUT32,
                                             28,
                                             8,
                                             64,
                                             32,
                                             kMax32,
                                             kMax32};
// The one record without RNGF_REPRODUCIBLE, as nothing can be seeded or replayed. It claims both
// output widths because each has its own hardware draw, and its zero limits go with seed slots
// that take nothing.
inline constexpr EngineRegistration kRdrand{"RDRAND",
                                            u"RDRAND",
                                            "Intel RDRAND",
                                            RNGF_DESCRIBED | RNGF_OUT32 | RNGF_OUT64 | RNGF_LEGACY_MARK,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0};
// Storage holds s and k, 4 bytes each, while state_bytes counts s alone. subkey.cpp asserts both
// sizes and passes state_bytes to seed_bytes as a template argument, so changing it here changes
// the byte seeding too.
inline constexpr EngineRegistration kSubkey32{
    "SUBKEY32",
    u"SUBKEY32",
    "32-bit Subtract Key",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED32 | RNGF_KEY32 | RNGF_OUT32,
    8,
    4,
    32,
    32,
    kMax32,
    kMax32};
// Twice the SUBKEY32 sizes. Only RNGF_OUT64 is set although next32 works as well, since that slot
// takes the high half of a 64-bit output.
inline constexpr EngineRegistration kSubkey64{
    "SUBKEY64",
    u"SUBKEY64",
    "64-bit Subtract Key",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED64 | RNGF_KEY64 | RNGF_OUT64,
    16,
    8,
    64,
    64,
    kMax64,
    kMax64};
// The empty description goes with the absent RNGF_DESCRIBED. max_seed spans all 32 bits despite
// seed_bits 31, because the seed is stored unreduced and the first draw brings it below the
// modulus.
inline constexpr EngineRegistration kRanuni{
    "RANUNI", u"RANUNI", "", RNGF_REPRODUCIBLE | RNGF_SEED32 | RNGF_OUT32, 4, 4, 32, 31, kMax32, 0};
// max_key stops at 2^63 - 1, whose increment is 2^64 - 1; 2^63 would wrap to increment 1 and
// repeat the stream of key 0.
inline constexpr EngineRegistration kPcg64i{
    "PCG64I",
    u"PCG64I",
    "64-bit PCG64i",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED64 | RNGF_KEY64 | RNGF_OUT64,
    16,
    8,
    64,
    64,
    kMax64,
    kMax63};
// The 32-bit counterpart, so the key limit is kMax31 while seeds still use the full word.
inline constexpr EngineRegistration kPcg32i{
    "PCG32I",
    u"PCG32I",
    "32-bit PCG32i",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED32 | RNGF_KEY32 | RNGF_OUT32,
    8,
    4,
    32,
    32,
    kMax32,
    kMax31};
// Takes a seed but no key: max_key is 0 and no key flag is set.
inline constexpr EngineRegistration kMh3{
    "MH3",
    u"MH3",
    "64-bit Murmur Hash 3",
    RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED64 | RNGF_OUT64,
    8,
    8,
    64,
    64,
    kMax64,
    0};
// 2496 bytes are 312 words of 64 bits, or 19968 bits; storage has room for one more 8-byte word.
// Key offsets are supported, but no seek flag is set.
inline constexpr EngineRegistration kMt64{"MT64",
                                          u"MT64",
                                          "64-bit Mersenne Twister",
                                          RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS | RNGF_SEED64 |
                                              RNGF_KEY64 | RNGF_KEY_OFFSET64 | RNGF_OUT64,
                                          2504,
                                          2496,
                                          19968,
                                          64,
                                          kMax64,
                                          kMax64};
// The three 32-bit Mersenne Twisters differ only in their initialisation.
inline constexpr uint32_t kMersenne32Flags = RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS |
                                             RNGF_SEED32 | RNGF_KEY32 | RNGF_KEY_OFFSET32 | RNGF_OUT32 |
                                             RNGF_LEGACY_MARK;
// 624 words of 32 bits give the same 2496 bytes as MT64, but the extra word in storage is 4 bytes
// here, hence 2500.
inline constexpr EngineRegistration kMt1998{
    "MT1998", u"MT1998", "1998 32-bit Mersenne Twister", kMersenne32Flags, 2500, 2496, 19968, 32,
    kMax32,   kMax32};
inline constexpr EngineRegistration kMt32{
    "MT32", u"MT32", "2002 32-bit Mersenne Twister", kMersenne32Flags, 2500, 2496, 19968, 32, kMax32, kMax32};
inline constexpr EngineRegistration kMthybrid{"MTHYBRID",
                                              u"MTHYBRID",
                                              "Hybrid 1998/2002 32-bit Mersenne Twister",
                                              kMersenne32Flags,
                                              2500,
                                              2496,
                                              19968,
                                              32,
                                              kMax32,
                                              kMax32};
// Doubles the FRY2X64 state to four 64-bit words, 32 bytes or 256 bits, while seeds and keys stay
// 64 bits wide; storage grows to 104, not to twice 56.
inline constexpr EngineRegistration kFry4x64{"FRY4X64",
                                             u"FRY4X64",
                                             "64-bit Random123 4x64-bit Threefry",
                                             RNGF_DESCRIBED | RNGF_REPRODUCIBLE | RNGF_STATE_BITS |
                                                 RNGF_SEED64 | RNGF_KEY64 | RNGF_KEY_OFFSET64 | RNGF_SEEK64 |
                                                 RNGF_OUT64,
                                             104,
                                             32,
                                             256,
                                             64,
                                             kMax64,
                                             kMax64};

}  // namespace qv::registration
