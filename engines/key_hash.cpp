// MurmurHash3 finalisers, MurmurHash3_x86_32, and the 64-bit key hash built on the block loop of
// MurmurHash3_x64_128. Input words are read in little-endian byte order.
#include "engines/key_hash.h"

#include <bit>

namespace qv {
namespace {

constexpr uint32_t kHash32C1 = 0xcc9e2d51;
constexpr uint32_t kHash32C2 = 0x1b873593;
constexpr uint64_t kHash64C1 = 0x87c37b91114253d5ULL;
constexpr uint64_t kHash64C2 = 0x4cf5ad432745937fULL;

// Assembling single bytes makes the result independent of alignment and of the host's byte order:
// 01 02 00 00 gives 0x201.
uint32_t load_le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t load_le64(const unsigned char* p) {
  return static_cast<uint64_t>(load_le32(p)) | static_cast<uint64_t>(load_le32(p + 4)) << 32;
}

// One block word: multiplied, rotated, multiplied. The two halves of the 128-bit hash take the
// constants in opposite order and rotate by different amounts.
template <class Word, Word First, int Rotation, Word Second>
Word scramble(Word k) {
  k *= First;
  k = std::rotl(k, Rotation);
  return k * Second;
}

// One half of the hash state takes in its scrambled word, then the other half.
uint64_t mix_half(uint64_t h, uint64_t other, uint64_t scrambled, int rotation, uint64_t addend) {
  h ^= scrambled;
  h = std::rotl(h, rotation);
  h += other;
  return h * 5 + addend;
}

}  // namespace

uint32_t key_hash32(const void* bytes, int32_t length, uint32_t seed) {
  const auto* data = static_cast<const unsigned char*>(bytes);
  const uint32_t size = length > 0 ? static_cast<uint32_t>(length) : 0;  // a negative length hashes nothing
  const uint32_t blocks = size / 4;
  uint32_t h = seed;
  for (uint32_t i = 0; i < blocks; ++i) {
    h ^= scramble<uint32_t, kHash32C1, 15, kHash32C2>(load_le32(data + 4 * i));
    h = std::rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  const unsigned char* tail = data + 4 * blocks;
  uint32_t k = 0;
  switch (size & 3) {
    case 3:
      k ^= static_cast<uint32_t>(tail[2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= static_cast<uint32_t>(tail[1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= tail[0];
      h ^= scramble<uint32_t, kHash32C1, 15, kHash32C2>(k);
  }
  h ^= size;
  return fmix32(h);
}

uint64_t key_hash64(const void* words, int32_t count, uint64_t seed) {
  const auto* data = static_cast<const unsigned char*>(words);
  const int32_t given = count > 0 ? count : 0;
  const int32_t padded = given + (given & 1);
  const uint64_t padding = fmix64(seed);
  uint64_t h1 = seed;
  uint64_t h2 = seed;
  for (int32_t i = 0; i < padded; i += 2) {
    const uint64_t k1 = load_le64(data + 8 * i);
    const uint64_t k2 = i + 1 < given ? load_le64(data + 8 * (i + 1)) : padding;
    h1 = mix_half(h1, h2, scramble<uint64_t, kHash64C1, 31, kHash64C2>(k1), 27, 0x52dce729);
    h2 = mix_half(h2, h1, scramble<uint64_t, kHash64C2, 33, kHash64C1>(k2), 31, 0x38495ab5);
  }
  const uint64_t byte_length = 8 * static_cast<uint64_t>(padded);
  h1 ^= byte_length;
  h2 ^= byte_length;
  h1 += h2;
  h2 += h1;
  h1 = fmix64(h1);
  h2 = fmix64(h2);
  h1 += h2;
  h2 += h1;
  return h1 ^ h2;
}

}  // namespace qv
