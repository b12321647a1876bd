// Every conversion slot of the five engines draws through the engine's own native step, as many words
// as its rule consumes, and stays inside its range.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/engine_harness.h"

namespace qvtest {
namespace {

// Runs the uniform conversions of five engines against a second copy of the same engine that only
// draws native words. Comparing the two state blocks after each conversion shows how many words it
// consumed, without any counter inside the engine. The flag out64 in the engine table selects the
// 64-bit or the 32-bit slot list. Both engines must start from equal states, so seeding always
// comes before the copy.
struct EngineCase {
  const char* name;
  qv::RegisterFn register_engine;
  bool out64;
  int32_t storage;
};
void PrintTo(const EngineCase& c, std::ostream* os) {
  *os << c.name;
}

const EngineCase kEngines[] = {
    {"FRY2X64", qv::register_fry2x64, true, 56},  {"FRY2X32", qv::register_fry2x32, false, 28},
    {"FRY4X64", qv::register_fry4x64, true, 104}, {"PCG64I", qv::register_pcg64i, true, 16},
    {"PCG32I", qv::register_pcg32i, false, 8},
};

struct Slot {
  const char* name;
  // A pointer to a member of the method record, resolved against each engine's own record at the
  // call, so one slot list serves all engines of a width.
  qv::UniformFn qv::RngMethod::*slot;
  Range range;
  bool full;  // uniform_full: a second word unless the first has its top bit set
};

// uniform_scaled is closed here because a 64-bit word close to 2^64 rounds up when converted to
// double and gives exactly 1.0.
const Slot kSlots64[] = {
    {"uniform", &qv::RngMethod::uniform, Range::kOpen, false},
    {"uniform_scaled", &qv::RngMethod::uniform_scaled, Range::kClosed, false},
    {"u53_redraw", &qv::RngMethod::u53_redraw, Range::kOpen, false},
    {"u53_odd", &qv::RngMethod::u53_odd, Range::kOpen, false},
    {"u53_oc", &qv::RngMethod::u53_oc, Range::kOpenClosed, false},
    {"u53_co", &qv::RngMethod::u53_co, Range::kClosedOpen, false},
    {"u53_cc", &qv::RngMethod::u53_cc, Range::kClosed, false},
    {"u64_redraw", &qv::RngMethod::u64_redraw, Range::kOpen, false},
    {"u64_odd", &qv::RngMethod::u64_odd, Range::kOpen, false},
    {"u64_oc", &qv::RngMethod::u64_oc, Range::kOpenClosed, false},
    {"u64_co", &qv::RngMethod::u64_co, Range::kClosedOpen, false},
    {"u64_cc", &qv::RngMethod::u64_cc, Range::kClosed, false},
    {"uniform_full", &qv::RngMethod::uniform_full, Range::kOpen, true},
};

// A 32-bit word fits a double without rounding, so uniform_scaled reaches at most 1 - 2^-32 and
// its range stays open at 1.
const Slot kSlots32[] = {
    {"uniform", &qv::RngMethod::uniform, Range::kOpen, false},
    {"uniform_scaled", &qv::RngMethod::uniform_scaled, Range::kClosedOpen, false},
    {"u32_redraw", &qv::RngMethod::u32_redraw, Range::kOpen, false},
    {"u32_mid", &qv::RngMethod::u32_mid, Range::kOpen, false},
    {"u32_oc", &qv::RngMethod::u32_oc, Range::kOpenClosed, false},
    {"u32_co", &qv::RngMethod::u32_co, Range::kClosedOpen, false},
    {"u32_cc", &qv::RngMethod::u32_cc, Range::kClosed, false},
};

class Conversions : public ::testing::TestWithParam<EngineCase> {};

// A twin engine draws the words the slot should have consumed; both states must then agree.
TEST_P(Conversions, DrawThroughTheEngineStepAndStayInRange) {
  const EngineCase& c = GetParam();
  std::vector<Slot> slots = c.out64 ? std::vector<Slot>(std::begin(kSlots64), std::end(kSlots64))
                                    : std::vector<Slot>(std::begin(kSlots32), std::end(kSlots32));
  for (const Slot& slot : slots) {
    Engine e(c.register_engine);
    e.method.seed64(e.state, 2024);
    e.method.key64(e.state, 17);
    // Copied after seeding and keying, so both start from the same bytes. From here each is
    // advanced on its own.
    Engine twin = e;
    double sum = 0;
    for (int i = 0; i < 3000; ++i) {
      const double u = (e.method.*slot.slot)(e.state);
      ASSERT_TRUE(in_range(u, slot.range)) << c.name << " " << slot.name << " gave " << u;
      sum += u;
      if (c.out64) {
        const uint64_t first = twin.method.next64(twin.state);
        // A first word of 0x4000000000000000 has a clear top bit, so the twin draws twice;
        // 0x8000000000000000 is enough alone. The redraw slots are counted as one word, since a
        // rejected word is very rare and the fixed seed makes the run repeatable.
        if (slot.full && (first >> 63) == 0) twin.method.next64(twin.state);
      } else {
        twin.method.next32(twin.state);
      }
      // Checked after every draw, so the message names the first draw at which the word counts
      // part.
      ASSERT_EQ(std::memcmp(e.state, twin.state, static_cast<size_t>(c.storage)), 0)
          << c.name << " " << slot.name << " after " << i + 1 << " draws";
    }
    // The mean of 3000 uniform draws has a standard deviation of about 0.0053, so 0.03 leaves more
    // than five of them.
    EXPECT_NEAR(sum / 3000, 0.5, 0.03) << c.name << " " << slot.name;
  }
}

// uniform_scaled is the native word scaled exactly: 2^-64 or 2^-32.
TEST_P(Conversions, ScaledUniformIsTheNativeWordScaled) {
  const EngineCase& c = GetParam();
  Engine e(c.register_engine);
  e.method.seed64(e.state, 5);
  Engine twin = e;
  for (int i = 0; i < 100; ++i) {
    // The conversion to double may round the 64-bit word, but multiplying by a power of two adds
    // no error, so exact equality can be asked for.
    const double expected = c.out64 ? static_cast<double>(twin.method.next64(twin.state)) * 0x1p-64
                                    : twin.method.next32(twin.state) * 0x1p-32;
    EXPECT_EQ(e.method.uniform_scaled(e.state), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Conversions, ::testing::ValuesIn(kEngines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvtest
