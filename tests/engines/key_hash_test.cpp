// MurmurHash3 finalisers and key hashes against published vectors and, where the system has it, the
// published MurmurHash3 itself.
#include "engines/key_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef QVALEA_HAVE_MURMURHASH
#include <murmurhash.h>
#endif

namespace {

using qv::fmix32;
using qv::fmix64;
using qv::key_hash32;
using qv::key_hash64;

// Pins the key hashes and their finalisers to fixed points, to known vectors and to the padding
// rule for odd word counts. Where the MurmurHash library is available, the same functions are also
// compared with it on random data. The length is in bytes for the 32-bit hash but in 64-bit words
// for the other.
TEST(KeyHash, FinalisersFixZero) {
  EXPECT_EQ(fmix32(0), 0u);
  EXPECT_EQ(fmix64(0), 0u);
  EXPECT_EQ(key_hash32(nullptr, 0, 0), 0u);
  EXPECT_EQ(key_hash32("", 0, 12345), fmix32(12345));
}

// Published MurmurHash3_x86_32 vectors (bytes, seed, hash).
TEST(KeyHash, Hash32MatchesPublishedVectors) {
  struct Vector {
    std::string bytes;
    uint32_t seed;
    uint32_t hash;
  };
  // Lengths 1 to 4 cover each possible tail and one full four-byte block; the 13 and 43 byte texts
  // mix several blocks with tails of 1 and 3. The zero bytes need the counted constructor, since a
  // literal would end at its first null.
  const Vector vectors[] = {
      {"", 1, 0x514e28b7},
      {"", 0xffffffff, 0x81f16f39},
      {std::string(4, '\0'), 0, 0x2362f9de},
      {"\x21\x43\x65\x87", 0, 0xf55b516b},
      {"\x21\x43\x65", 0, 0x7e4a8634},
      {"\x21\x43", 0, 0xa0f7b07a},
      {"\x21", 0, 0x72661cf4},
      {"aaaa", 0x9747b28c, 0x5a97808a},
      {"abc", 0, 0xb3dd93fa},
      {"Hello, world!", 0x9747b28c, 0x24884cba},
      {"The quick brown fox jumps over the lazy dog", 0x9747b28c, 0x2fa826cd},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(key_hash32(v.bytes.data(), static_cast<int32_t>(v.bytes.size()), v.seed), v.hash)
        << "bytes of length " << v.bytes.size();
  }
}

TEST(KeyHash, Hash64PadsAnOddCountWithTheSeedsFinaliser) {
  const uint64_t seed = 0x0123456789abcdefULL;
  const uint64_t odd[3] = {7, 15, 0xfedcba9876543210ULL};
  const uint64_t padded[4] = {odd[0], odd[1], odd[2], fmix64(seed)};
  EXPECT_EQ(key_hash64(odd, 3, seed), key_hash64(padded, 4, seed));
  const uint64_t other_pad[4] = {odd[0], odd[1], odd[2], 0};
  // A different pad must change the hash, which shows that the equality above does not come from
  // ignoring the fourth word.
  EXPECT_NE(key_hash64(odd, 3, seed), key_hash64(other_pad, 4, seed));
}

#ifdef QVALEA_HAVE_MURMURHASH
TEST(KeyHash, Hash32EqualsPublishedMurmurHash3AtEveryLength) {
  std::mt19937 random(2024);
  std::vector<unsigned char> bytes(64);
  for (auto& b : bytes)
    b = static_cast<unsigned char>(random());
  // Runs through every tail length behind zero to fifteen full blocks, and ends at sixteen blocks.
  for (int32_t length = 0; length <= 64; ++length) {
    const uint32_t seed = random();
    uint32_t expected = 0;
    lmmh_x86_32(bytes.data(), static_cast<unsigned>(length), seed, &expected);
    EXPECT_EQ(key_hash32(bytes.data(), length, seed), expected) << "length " << length;
  }
}

// With an even word count and a seed that fits 32 bits, the 64-bit key hash is the XOR of the two
// halves of the published MurmurHash3_x64_128.
TEST(KeyHash, Hash64OfEvenCountEqualsPublishedX64Halves) {
  std::mt19937_64 random(7);
  std::vector<uint64_t> words(12);
  for (auto& w : words)
    w = random();
  // Two words fill one 16-byte block, so even counts leave no tail and the padding rule stays out
  // of the comparison.
  for (int32_t count = 0; count <= 12; count += 2) {
    const auto seed = static_cast<uint32_t>(random());
    uint64_t halves[2] = {0, 0};
    // The library takes bytes, so 12 words are passed as 96.
    lmmh_x64_128(words.data(), static_cast<unsigned>(8 * count), seed, halves);
    EXPECT_EQ(key_hash64(words.data(), count, seed), halves[0] ^ halves[1]) << "count " << count;
  }
}
#endif

}  // namespace
