// RDRAND without a hardware generator to answer (no host, so the availability test says 0): every draw
// is 0, the bounded conversions return their value for 0 and the stream's uniform still returns.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "engines/hardware.h"
#include "frame/host_context.h"

namespace engines_a {
namespace {

// Puts the engine in its no-hardware condition by clearing the global host context before each
// test and putting it back afterwards. The engine member is constructed before SetUp runs, so
// registration still sees the old context, while the draws in the test bodies see none.
class RdrandWithoutHardware : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = qv::host_context;
    qv::host_context = nullptr;
    // A fatal failure in SetUp keeps the test body from running; TearDown still runs, and the
    // context was saved first.
    ASSERT_EQ(qv::hw_available(), 0);
  }
  void TearDown() override { qv::host_context = saved_; }

  Engine engine{qv::register_rdrand};

 private:
  HostContext* saved_ = nullptr;
};

TEST_F(RdrandWithoutHardware, ConversionsReturnTheirValueForZero) {
  qv::RngMethod& m = engine.method;
  struct Case {
    const char* name;
    qv::UniformFn slot;
    double expected;
  };
  // With a draw of 0 the open-at-zero conversions must still be positive: u32_oc gives 2^-32 and
  // u32_mid half of that, 2^-33.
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
  // Exact comparison is sound because 0 and these powers of two are represented exactly in a
  // double.
  for (const Case& c : cases)
    EXPECT_EQ(c.slot(engine.state), c.expected) << c.name;
  EXPECT_EQ(m.next32(engine.state), 0u);
  EXPECT_EQ(m.next64(engine.state), 0u);
}

TEST_F(RdrandWithoutHardware, NothingSeedsOrKeysIt) {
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
  // Checked after every seed and key call, so a call that returned 0 but stored something would
  // show up here.
  for (unsigned char byte : engine.state)
    ASSERT_EQ(byte, 0);
}

}  // namespace
}  // namespace engines_a
