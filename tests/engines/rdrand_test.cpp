// RDRAND: every draw comes from the hardware instruction. Without a generator to answer (no host, a host
// whose processor reports none, or an invalid processor record) every draw is 0, the bounded
// conversions return their value for 0 and the stream's uniform still returns.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engines/hardware.h"
#include "support/engine_fixture.h"

namespace qvtest {
namespace {

// The three ways to leave the engine without an answering generator. Each is a parameter of the
// suite below, so a new one also needs a case in SetUp, an entry in the instantiation and a name
// there.
enum class Absence { kNoHost, kNoRdrand, kInvalidProcessor };

// Runs each test once per Absence. The engine is a member and so is registered before SetUp
// installs the host and takes the generator away. The tests therefore show that the absence counts
// when a value is drawn, not when the engine is registered.
class RdrandWithoutHardware : public testing::TestWithParam<Absence> {
 protected:
  void SetUp() override {
    installed_ = std::make_unique<InstalledHost>();
    switch (GetParam()) {
      // The host object is made in this case too, so TearDown has a single path for every
      // parameter.
      case Absence::kNoHost:
        qv::host_context = nullptr;
        break;
      case Absence::kNoRdrand:
        installed_->host.faults().no_hardware_rng = true;
        break;
      case Absence::kInvalidProcessor:
        installed_->host.faults().invalid_processor = true;
        break;
    }
    // A fatal failure in SetUp keeps the test body from running. Without this check a generator
    // that still answered would show up only as a row of puzzling value mismatches.
    ASSERT_EQ(qv::hw_available(), 0);
  }
  void TearDown() override { installed_.reset(); }

  Engine engine{qv::register_rdrand};

 private:
  std::unique_ptr<InstalledHost> installed_;
};

// Each expectation is what the conversion makes of a word of 0. Ranges that include 0 give 0.0,
// those open at 0 give a small positive step: 2^-32 for u32_oc, and half of that, 2^-33, for
// u32_mid. The redraw forms would refuse 0 for ever, so the test also proves that they stop.
TEST_P(RdrandWithoutHardware, ConversionsReturnTheirValueForZero) {
  qv::RngMethod& m = engine.method;
  struct Case {
    const char* name;
    qv::UniformFn slot;
    double expected;
  };
  const Case cases[] = {
      {"uniform", m.uniform, kTwoPowMinus64},
      {"u64_redraw", m.u64_redraw, kTwoPowMinus64},
      {"u32_redraw", m.u32_redraw, 0.0},
      {"u32_mid", m.u32_mid, kTwoPowMinus33},
      {"u32_oc", m.u32_oc, kTwoPowMinus32},
      {"u32_co", m.u32_co, 0.0},
      {"u32_cc", m.u32_cc, 0.0},
      {"u53_redraw", m.u53_redraw, 0.0},
      {"u53_odd", m.u53_odd, kTwoPowMinus53},
      {"u53_oc", m.u53_oc, kTwoPowMinus53},
      {"u53_co", m.u53_co, 0.0},
      {"u53_cc", m.u53_cc, 0.0},
      {"u64_odd", m.u64_odd, kTwoPowMinus64},
      {"u64_oc", m.u64_oc, kTwoPowMinus64},
      {"u64_co", m.u64_co, 0.0},
      {"u64_cc", m.u64_cc, 0.0},
      {"uniform_scaled", m.uniform_scaled, 0.0},
      {"uniform_full", m.uniform_full, 0.0},
  };
  // The comparison can be exact, because every expected value is 0 or a power of two.
  for (const Case& c : cases)
    EXPECT_EQ(c.slot(engine.state), c.expected) << c.name;
  EXPECT_EQ(m.next32(engine.state), 0u);
  EXPECT_EQ(m.next64(engine.state), 0u);
}

// Bytes, seeds and keys are all nonzero here, so a slot that stored its argument would leave a
// mark in the state.
TEST_P(RdrandWithoutHardware, NothingSeedsOrKeysIt) {
  qv::RngMethod& m = engine.method;
  const char bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(m.describe(), 0);
  EXPECT_EQ(m.seed_bytes(engine.state, bytes, 4, 0), 0);
  EXPECT_EQ(m.seed32(engine.state, 5), 0);
  EXPECT_EQ(m.seed64(engine.state, 5), 0);
  EXPECT_EQ(m.seed_double(engine.state, 5.0), 0);
  EXPECT_EQ(m.key32(engine.state, 5), 0);
  EXPECT_EQ(m.key64(engine.state, 5), 0);
  EXPECT_EQ(m.key_double(engine.state, 5.0), 0);
  EXPECT_EQ(m.key_offset32(engine.state, 5), 0);
  EXPECT_EQ(m.key_offset64(engine.state, 5), 0);
  // The whole buffer is checked, as this engine's storage is 0 bytes and any write at all would be
  // wrong.
  for (unsigned char byte : engine.state)
    ASSERT_EQ(byte, 0);
}

INSTANTIATE_TEST_SUITE_P(Absences, RdrandWithoutHardware,
                         testing::Values(Absence::kNoHost, Absence::kNoRdrand, Absence::kInvalidProcessor),
                         [](const testing::TestParamInfo<Absence>& info) {
                           switch (info.param) {
                             case Absence::kNoHost:
                               return "NoHost";
                             case Absence::kNoRdrand:
                               return "NoRdrand";
                             // The default stands for kInvalidProcessor, so that every path of the
                             // lambda returns a name.
                             default:
                               return "InvalidProcessor";
                           }
                         });

// The host is declared before the engine, so it is in place when the engine registers and goes
// away after it.
class RdrandWithHardware : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping inside SetUp also skips the test body, so a machine without the instruction reports
    // a skip and not a failure.
    if (qv::hw_available() != 1) GTEST_SKIP() << "this processor has no RDRAND";
  }
  InstalledHost installed;
  Engine engine{qv::register_rdrand};
};

TEST_F(RdrandWithHardware, DrawsDiffer) {
  std::set<uint64_t> words;
  std::set<uint32_t> halves;
  for (int k = 0; k < 64; ++k) {
    words.insert(engine.method.next64(engine.state));
    halves.insert(engine.method.next32(engine.state));
  }
  // Up to three repeats among 64 draws are let through, so a chance collision does not fail the
  // test. A generator stuck on one value would leave a set of size 1.
  EXPECT_GT(words.size(), 60u);
  EXPECT_GT(halves.size(), 60u);
}

// Seeding changes nothing: two engines seeded alike still draw different values.
TEST_F(RdrandWithHardware, SeedingDoesNotRepeatASequence) {
  Engine other(qv::register_rdrand);
  engine.method.seed64(engine.state, 7);
  other.method.seed64(other.state, 7);
  int equal = 0;
  for (int k = 0; k < 16; ++k)
    equal += engine.method.next64(engine.state) == other.method.next64(other.state);
  // One chance match is allowed. An engine that honoured the seed would match in all 16 rounds.
  EXPECT_LT(equal, 2);
}

}  // namespace
}  // namespace qvtest
