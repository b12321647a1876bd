// MurmurHash3 finalisers, MurmurHash3_x86_32, and the 64-bit key hash built on the block loop of
// MurmurHash3_x64_128. Input words are read in little-endian byte order.
#include "engines/key_hash.h"

namespace qv {
namespace {

constexpr uint32_t kHash32C1 = 0xcc9e2d51;
constexpr uint32_t kHash32C2 = 0x1b873593;
constexpr uint64_t kHash64C1 = 0x87c37b91114253d5ULL;
constexpr uint64_t kHash64C2 = 0x4cf5ad432745937fULL;

constexpr uint32_t rotl32(uint32_t x, int r) {
  return (x << r) | (x >> (32 - r));
}
constexpr uint64_t rotl64(uint64_t x, int r) {
  return (x << r) | (x >> (64 - r));
}

uint32_t load_le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t load_le64(const unsigned char* p) {
  return static_cast<uint64_t>(load_le32(p)) | static_cast<uint64_t>(load_le32(p + 4)) << 32;
}

uint32_t scramble32(uint32_t k) {
  k *= kHash32C1;
  k = rotl32(k, 15);
  return k * kHash32C2;
}

}  // namespace

uint32_t key_hash32(const void* bytes, int32_t length, uint32_t seed) {
  const auto* data = static_cast<const unsigned char*>(bytes);
  const uint32_t size = length > 0 ? static_cast<uint32_t>(length) : 0;  // a negative length hashes nothing
  const uint32_t blocks = size / 4;
  uint32_t h = seed;
  for (uint32_t i = 0; i < blocks; ++i) {
    h ^= scramble32(load_le32(data + 4 * i));
    h = rotl32(h, 13);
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
      h ^= scramble32(k);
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
    uint64_t k1 = load_le64(data + 8 * i);
    uint64_t k2 = i + 1 < given ? load_le64(data + 8 * (i + 1)) : padding;
    k1 *= kHash64C1;
    k1 = rotl64(k1, 31);
    k1 *= kHash64C2;
    h1 ^= k1;
    h1 = rotl64(h1, 27);
    h1 += h2;
    h1 = h1 * 5 + 0x52dce729;
    k2 *= kHash64C2;
    k2 = rotl64(k2, 33);
    k2 *= kHash64C1;
    h2 ^= k2;
    h2 = rotl64(h2, 31);
    h2 += h1;
    h2 = h2 * 5 + 0x38495ab5;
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
