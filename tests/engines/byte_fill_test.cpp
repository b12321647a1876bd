// The byte fill of seed_bytes over the generator state proper of each engine: copy, repeat, partial
// overwrite, zero padding with the fmix64 chain, and that nothing past the first state_bytes moves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engines/key_hash.h"
#include "support/engine_harness.h"

namespace qvtest {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies the word as it lies in memory. On a little-endian machine 0x131211 becomes 11 12 13 and
// five zero bytes, the same layout the state words have.
Bytes le_bytes(uint64_t word) {
  Bytes b(8);
  std::memcpy(b.data(), &word, 8);
  return b;
}

// The inverse of le_bytes, reading eight bytes from offset first; first + 8 must not pass the end
// of b. With kTwenty and first = 8 it takes the bytes 9 to 16.
uint64_t le_word(const Bytes& b, size_t first) {
  uint64_t word = 0;
  std::memcpy(&word, b.data() + first, 8);
  return word;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The lengths pick the path: three bytes are less than one 64-bit word, eleven are one word and a
// part, twenty are more than a 16-byte state but only two words and a part of a 32-byte one.
const Bytes kThree{0x11, 0x12, 0x13};
const Bytes kEleven{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const Bytes kTwenty{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
// kThree zero-padded to a word, its first byte lowest.
constexpr uint64_t kThreeWord = 0x131211;

// One call of seed_bytes and its result. In the cases below, code 0 means nothing written, 1 a
// partial overwrite, 2 a state filled from the source, 3 a repeat and 4 zero padding. Bit 0 of
// mode asks for the overwrite and bit 1 for the repeat, which wins when both are set. storage
// counts the bytes watched, of which the first state_bytes may change.
struct FillCase {
  const char* label;
  qv::RegisterFn register_engine;
  int32_t state_bytes;
  int32_t storage;
  Bytes source;
  // Because -2 is taken as the marker, the negative-length case passes -5.
  int32_t length;  // passed length; the source's own size when -2
  int32_t mode;
  int32_t code;
  // The first state_bytes bytes afterwards, given the bytes before.
  std::function<Bytes(const Bytes& old)> expected;
};
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.label;
}

Bytes unchanged(const Bytes& old) {
  return old;
}

// The 16 bytes of kThree repeated.
Bytes three_repeated(const Bytes&) {
  Bytes b;
  // 16 is five times 3 plus 1, so the last copy is cut after 0x11.
  for (int i = 0; i < 16; ++i)
    b.push_back(kThree[i % 3]);
  return b;
}

const FillCase kFillCases[] = {
    {"Fry2x64PadsAndChains", qv::register_fry2x64, 16, 56, kThree, -2, 0, 4,
     [](const Bytes&) {
       return join({le_bytes(kThreeWord), le_bytes(qv::fmix64(kThreeWord))});
     }},
    {"Fry2x64Repeats", qv::register_fry2x64, 16, 56, kThree, -2, 2, 3, three_repeated},
    {"Fry2x64RepeatWinsOverPartial", qv::register_fry2x64, 16, 56, kThree, -2, 3, 3, three_repeated},
    {"Fry2x64OverwritesOnlyTheBytesGiven", qv::register_fry2x64, 16, 56, kThree, -2, 1, 1,
     [](const Bytes& old) {
       Bytes b = old;
       std::copy(kThree.begin(), kThree.end(), b.begin());
       return b;
     }},
    {"Fry2x64CopiesAWholeSource", qv::register_fry2x64, 16, 56, kTwenty, -2, 1, 2,
     [](const Bytes&) { return Bytes(kTwenty.begin(), kTwenty.begin() + 16); }},
    {"Fry2x64EmptySource", qv::register_fry2x64, 16, 56, kThree, 0, 0, 0, unchanged},
    {"Fry2x64NegativeLength", qv::register_fry2x64, 16, 56, kThree, -5, 2, 0, unchanged},
    {"Fry4x64ChainsFromTheFirstWord", qv::register_fry4x64, 32, 104, kThree, -2, 0, 4,
     [](const Bytes&) {
       // One source word makes a single chain: each later word is the hash of the word just before
       // it.
       const uint64_t w1 = qv::fmix64(kThreeWord), w2 = qv::fmix64(w1);
       return join({le_bytes(kThreeWord), le_bytes(w1), le_bytes(w2), le_bytes(qv::fmix64(w2))});
     }},
    {"Fry4x64ChainOverwritesAPartialSecondWord", qv::register_fry4x64, 32, 104, kEleven, -2, 0, 4,
     [](const Bytes&) {
       // The bytes 9, 10 and 11 leave no trace: the second word is not whole, so the hash of the
       // first replaces it.
       const uint64_t w0 = le_word(kEleven, 0), w1 = qv::fmix64(w0), w2 = qv::fmix64(w1);
       return join({le_bytes(w0), le_bytes(w1), le_bytes(w2), le_bytes(qv::fmix64(w2))});
     }},
    {"Fry4x64TwoWholeWordsChainPairwise", qv::register_fry4x64, 32, 104, kTwenty, -2, 0, 4,
     [](const Bytes&) {
       // With two whole words the chain steps back two places, so word 2 comes from word 0 and
       // word 3 from word 1. The four bytes left over, 17 to 20, are dropped.
       const uint64_t w0 = le_word(kTwenty, 0), w1 = le_word(kTwenty, 8);
       return join({le_bytes(w0), le_bytes(w1), le_bytes(qv::fmix64(w0)), le_bytes(qv::fmix64(w1))});
     }},
    {"Fry2x32PadsOneWordWithoutChain", qv::register_fry2x32, 8, 28, kThree, -2, 0, 4,
     [](const Bytes&) { return le_bytes(kThreeWord); }},
    {"Pcg64PadsTheStateWord", qv::register_pcg64i, 8, 16, kThree, -2, 0, 4,
     [](const Bytes&) { return le_bytes(kThreeWord); }},
    {"Pcg64FillsTheStateWord", qv::register_pcg64i, 8, 16, kEleven, -2, 0, 2,
     [](const Bytes&) { return Bytes(kEleven.begin(), kEleven.begin() + 8); }},
    {"Pcg32PadsBelowAWord", qv::register_pcg32i, 4, 8, Bytes{0x11, 0x12}, -2, 0, 4,
     [](const Bytes&) {
       return Bytes{0x11, 0x12, 0, 0};
     }},
    {"Pcg32OverwritesOnlyTheBytesGiven", qv::register_pcg32i, 4, 8, Bytes{0x11, 0x12}, -2, 1, 1,
     [](const Bytes& old) {
       return Bytes{0x11, 0x12, old[2], old[3]};
     }},
    {"Pcg32Repeats", qv::register_pcg32i, 4, 8, Bytes{0x11, 0x12, 0x13}, -2, 2, 3,
     [](const Bytes&) {
       return Bytes{0x11, 0x12, 0x13, 0x11};
     }},
    {"Pcg32FillsFromFourBytes", qv::register_pcg32i, 4, 8, kEleven, 4, 0, 2,
     [](const Bytes&) {
       // A length equal to the state size already counts as a full copy, code 2, not as padding.
       return Bytes{1, 2, 3, 4};
     }},
};

class ByteFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(ByteFill, WritesOnlyTheGeneratorState) {
  const FillCase& c = GetParam();
  Engine e(c.register_engine);
  // The pattern has no zero and no repeated value within the largest storage, 104 bytes, so
  // padding or a shifted byte stands out against it.
  for (int i = 0; i < c.storage; ++i)
    e.state[i] = static_cast<unsigned char>(7 * i + 3);
  // Taken before the call, since both the expected state and the check of the tail are built from
  // it.
  const Bytes before(e.state, e.state + c.storage);
  const int32_t length = c.length == -2 ? static_cast<int32_t>(c.source.size()) : c.length;

  EXPECT_EQ(e.method.seed_bytes(e.state, reinterpret_cast<const char*>(c.source.data()), length, c.mode),
            c.code);
  const Bytes after(e.state, e.state + c.storage);
  EXPECT_EQ(Bytes(after.begin(), after.begin() + c.state_bytes),
            c.expected(Bytes(before.begin(), before.begin() + c.state_bytes)));
  EXPECT_EQ(Bytes(after.begin() + c.state_bytes, after.end()),
            Bytes(before.begin() + c.state_bytes, before.end()))
      << "key, output, index or increment changed";
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ByteFill, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The length is a valid 8, so the null pointer alone must bring about code 0.
TEST(ByteFill, NullSourceWritesNothing) {
  Engine e(qv::register_fry4x64);
  EXPECT_EQ(e.method.seed_bytes(e.state, nullptr, 8, 0), 0);
  EXPECT_EQ(e.view<Fry4x64View>().counter[0], 0u);
}

}  // namespace
}  // namespace qvtest
