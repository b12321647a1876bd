// The uniform conversions, driven by a scripted engine whose draws come from a fixed list of words.
#include "engines/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Test-only engine: the state is the list of words still to be drawn.
struct Script {
  std::vector<uint64_t> words;
  // Advances only when a scripted word is handed out, so afterwards it is the exact number of
  // draws and can be compared with the case.
  size_t drawn = 0;
};

uint64_t scripted_next64(void* state) {
  auto& script = *static_cast<Script*>(state);
  if (script.drawn >= script.words.size()) {
    ADD_FAILURE() << "conversion drew more words than scripted";
    // ADD_FAILURE does not leave the function, so some word must be returned. u64_redraw accepts
    // 1, so its loop ends here, whereas 0 would be rejected again.
    return 1;
  }
  return script.words[script.drawn++];
}

uint32_t scripted_next32(void* state) {
  // Keeps the low 32 bits, so scripts for the 32-bit conversions list words up to 0xffffffff.
  return static_cast<uint32_t>(scripted_next64(state));
}

struct ConversionCase {
  const char* name;
  qv::UniformFn convert;
  std::vector<uint64_t> words;
  double expected;
  size_t draws;
};

// Gives count copies of word followed by the words in after. repeated(2047, 99, {4096}) holds 100
// words: a conversion that went on to a hundredth draw would return 2^-52 instead of the expected
// 0.
std::vector<uint64_t> repeated(uint64_t word, size_t count, std::vector<uint64_t> after = {}) {
  std::vector<uint64_t> words(count, word);
  words.insert(words.end(), after.begin(), after.end());
  return words;
}

// Doubles just below 2^64 are 2048 apart, so 2^64 - 1024 lies halfway and the tie goes up to 2^64.
// The expected values of u64_co and u64_odd from here on equal the low ten bits times 2^-10: kEdge
// + 1 gives 1/1024, and all ones gives 1023/1024.
constexpr uint64_t kEdge = 0xfffffffffffffc00ULL;  // first word that rounds to 2^64
constexpr uint64_t kAllOnes = 0xffffffffffffffffULL;

using namespace qv;

// The u53 cases work on a = word >> 11: 2047 gives a = 0, and 2048 gives a = 1, which u53_cc moves
// up to 2 for 2^-52. uniform_full joins words after leading zeros: {1, all ones} is 2^-64 times
// nearly 2 and rounds to 2^-63. Fifteen zero words are 960 bits, so a following 1 stands at
// 2^-1024, while a sixteenth zero word ends the search with 0.
const ConversionCase kCases[] = {
    // One whole 64-bit draw.
    {"u64_co rounds-to-one edge", u64_co<scripted_next64>, {kEdge}, 0.0, 1},
    {"u64_co just above edge", u64_co<scripted_next64>, {kEdge + 1}, 0x1p-10, 1},
    {"u64_co just below edge", u64_co<scripted_next64>, {kEdge - 1}, 1 - 0x1p-53, 1},
    {"u64_odd zero", u64_odd<scripted_next64>, {0}, 0x1p-64, 1},
    {"u64_odd all ones", u64_odd<scripted_next64>, {kAllOnes}, 1 - 0x1p-10, 1},
    {"u64_odd edge becomes odd", u64_odd<scripted_next64>, {kEdge}, 0x1p-10, 1},
    {"u64_odd below edge", u64_odd<scripted_next64>, {kEdge - 2}, 1 - 0x1p-53, 1},
    {"u64_cc edge", u64_cc<scripted_next64>, {kEdge}, 1.0, 1},
    {"u64_cc zero", u64_cc<scripted_next64>, {0}, 0.0, 1},
    {"u64_oc all ones", u64_oc<scripted_next64>, {kAllOnes}, 1.0, 1},
    {"u64_oc zero", u64_oc<scripted_next64>, {0}, 0x1p-64, 1},
    {"u64_redraw skips zero and one", u64_redraw<scripted_next64>, {0, kEdge, kAllOnes, 1}, 0x1p-64, 4},
    {"u64_redraw below edge", u64_redraw<scripted_next64>, {kEdge - 1}, 1 - 0x1p-53, 1},
    // The top 53 bits.
    {"u53_odd small word", u53_odd<scripted_next64>, {2047}, 0x1p-53, 1},
    {"u53_oc zero", u53_oc<scripted_next64>, {0}, 0x1p-53, 1},
    {"u53_oc all ones", u53_oc<scripted_next64>, {kAllOnes}, 1.0, 1},
    {"u53_co all ones", u53_co<scripted_next64>, {kAllOnes}, 1 - 0x1p-53, 1},
    {"u53_cc all ones", u53_cc<scripted_next64>, {kAllOnes}, 1.0, 1},
    {"u53_cc odd a moves up", u53_cc<scripted_next64>, {2048}, 0x1p-52, 1},
    {"u53_redraw skips a = 0", u53_redraw<scripted_next64>, {0, 2047, 4096}, 0x1p-52, 3},
    {"u53_redraw gives up after 99", u53_redraw<scripted_next64>, repeated(2047, 99, {4096}), 0.0, 99},
    // One 32-bit draw.
    {"u32_cc all ones", u32_cc<scripted_next32>, {0xffffffff}, 1.0, 1},
    {"u32_cc one", u32_cc<scripted_next32>, {1}, 0x1p-31, 1},
    {"u32_cc even stays", u32_cc<scripted_next32>, {6}, 6 * 0x1p-32, 1},
    {"u32_mid zero", u32_mid<scripted_next32>, {0}, 0x1p-33, 1},
    {"u32_oc all ones", u32_oc<scripted_next32>, {0xffffffff}, 1.0, 1},
    {"u32_co zero", u32_co<scripted_next32>, {0}, 0.0, 1},
    {"u32_redraw skips zero", u32_redraw<scripted_next32>, {0, 0, 5}, 5 * 0x1p-32, 3},
    {"u32_redraw gives up after 99", u32_redraw<scripted_next32>, repeated(0, 99, {7}), 0.0, 99},
    // Full precision.
    {"uniform_full 16 zero words", uniform_full<scripted_next64>, repeated(0, 16, {kAllOnes}), 0.0, 16},
    {"uniform_full top bit set", uniform_full<scripted_next64>, {uint64_t{1} << 63, kAllOnes}, 0.5, 1},
    {"uniform_full edge gives one", uniform_full<scripted_next64>, {kEdge}, 1.0, 1},
    {"uniform_full leading zeros refill", uniform_full<scripted_next64>, {1, kAllOnes}, 0x1p-63, 2},
    {"uniform_full low bits from next word",
     uniform_full<scripted_next64>,
     {0x00000000ffffffffULL, 0x8000000000000000ULL},
     0x1.ffffffffp-33,
     2},
    {"uniform_full subnormal", uniform_full<scripted_next64>, repeated(0, 15, {1, 0}), 0x1p-1024, 17},
};

TEST(Conversions, EdgeWordsGiveTheirValueAndDrawCount) {
  for (const ConversionCase& c : kCases) {
    // Each case gets its own copy of the words and a count of zero, so the table stays unchanged.
    Script script{c.words};
    const double got = c.convert(&script);
    // Compared exactly, because every expected value is a representable double; hexfloat shows a
    // difference in the last bit.
    EXPECT_EQ(got, c.expected) << c.name << ": got " << std::hexfloat << got;
    // The value alone cannot show a word drawn and thrown away, so the count is checked too.
    EXPECT_EQ(script.drawn, c.draws) << c.name;
  }
}

TEST(Conversions, InstalledFamiliesShareUniformAndScaledSlots) {
  // Value-initialised, so that a slot the installer does not write stays null; the null checks
  // below depend on it.
  RngMethod method{};
  install_conversions64<scripted_next64>(&method);
  // Equal pointers mean that uniform is the redraw conversion itself and not a second function
  // with the same results.
  EXPECT_EQ(method.uniform, method.u64_redraw);
  EXPECT_EQ(method.uniform_scaled, method.u64_cc);
  EXPECT_EQ(method.u32_redraw, nullptr);

  RngMethod narrow{};
  install_conversions32<scripted_next32>(&narrow);
  EXPECT_EQ(narrow.uniform, narrow.u32_redraw);
  EXPECT_EQ(narrow.uniform_scaled, narrow.u32_co);
  EXPECT_EQ(narrow.u64_redraw, nullptr);
  EXPECT_EQ(narrow.uniform_full, nullptr);
}

}  // namespace
