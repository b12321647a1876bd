// Location and scale forms and bounded integers of qvalea::Stream.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/math.h"
#include "qvalea/stream.hpp"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Draw = std::function<double(qvalea::Stream&)>;

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 are equal as doubles but
// differ here, and a NaN equals itself.
uint64_t bits(double x) {
  return std::bit_cast<uint64_t>(x);
}

// The scaled form with unit parameters gives the standard form's very bits; with other parameters,
// the standard variate scaled afterwards.
TEST(LocationScale, ScaledFormsAreTheSamplersScaledAfterwards) {
  struct Case {
    const char* name;
    Draw scaled;
    Draw expected;  // from the standard form on a second stream
  };
  // Each expected formula repeats the order of operations that the scaled form must round like.
  // For uniform(-2,6) the width is 6 - (-2) = 8, hence -2 + 8 * u. The lognormal case calls the
  // library's own exp, since another exp could differ in the last bit.
  const Case cases[] = {
      {"normal(0,1)", [](auto& s) { return s.normal(0, 1); }, [](auto& s) { return s.normal(); }},
      {"normal(3,2)", [](auto& s) { return s.normal(3, 2); }, [](auto& s) { return 3 + 2 * s.normal(); }},
      {"lognormal(0,1)", [](auto& s) { return s.lognormal(0, 1); }, [](auto& s) { return s.lognormal(); }},
      {"lognormal(1,0.5)", [](auto& s) { return s.lognormal(1, 0.5); },
       [](auto& s) { return qv::math::exp(1 + 0.5 * s.normal()); }},
      {"exponential(1)", [](auto& s) { return s.exponential(1); }, [](auto& s) { return s.exponential(); }},
      {"exponential(4)", [](auto& s) { return s.exponential(4); },
       [](auto& s) { return 4 * s.exponential(); }},
      {"uniform(0,1)", [](auto& s) { return s.uniform(0, 1); }, [](auto& s) { return s.uniform_variate(); }},
      {"uniform(-2,6)", [](auto& s) { return s.uniform(-2, 6); },
       [](auto& s) { return -2 + 8 * s.uniform_variate(); }},
      {"gamma(2.5,1)", [](auto& s) { return s.gamma(2.5, 1); }, [](auto& s) { return s.gamma(2.5); }},
      {"gamma(0.5,3)", [](auto& s) { return s.gamma(0.5, 3); }, [](auto& s) { return 3 * s.gamma(0.5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both streams start alike and run on through all hundred draws, so a form that takes a
    // different number of words fails at a later draw even if its first value agrees.
    qvalea::Stream a("FRY4X64", 321), b("FRY4X64", 321);
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(bits(c.scaled(a)), bits(c.expected(b))) << i;
  }
}

TEST(LocationScale, SpanFormsMatchScalarForms) {
  // The same two streams serve every block below. A fill that leaves its stream at another place
  // than the scalar calls do therefore also upsets the blocks after it, and the order of fills and
  // loops must stay the same on both sides.
  qvalea::Stream a("MT64", 9), b("MT64", 9);
  std::vector<double> out(7);
  EXPECT_EQ(a.fill_normal(out, 1, 2), 0);
  for (double x : out)
    EXPECT_EQ(x, b.normal(1, 2));
  a.fill_lognormal(out, -1, 0.25);
  for (double x : out)
    EXPECT_EQ(x, b.lognormal(-1, 0.25));
  a.fill_exponential(out, 3);
  for (double x : out)
    EXPECT_EQ(x, b.exponential(3));
  a.fill_uniform(out, 10, 20);
  for (double x : out)
    EXPECT_EQ(x, b.uniform(10, 20));
  a.fill_gamma(out, 4, 0.5);
  for (double x : out)
    EXPECT_EQ(x, b.gamma(4, 0.5));
  std::vector<int64_t> whole(9);
  a.integers(whole, -5, 5);
  for (int64_t x : whole)
    EXPECT_EQ(x, b.integers(-5, 5));
}

// Outside the domain: qvalea::Error naming the parameter, before anything is drawn.
TEST(LocationScale, BadParametersThrowNamingTheParameter) {
  qvalea::Stream s("PCG64I", 1);
  const struct {
    std::function<void()> call;
    const char* says;
  } bad[] = {{[&] { s.normal(0, -1); }, "normal: scale must be finite and at least 0, not -1"},
             {[&] { s.normal(kNaN, 1); }, "normal: loc must be finite, not nan"},
             {[&] { s.normal(0, kInf); }, "scale must be finite"},
             {[&] { s.lognormal(0, -0.5); }, "lognormal: sigma must be"},
             {[&] { s.exponential(-1); }, "exponential: scale must be"},
             {[&] { s.exponential(kNaN); }, "exponential: scale must be"},
             {[&] { s.uniform(2, 1); }, "uniform: high must be at least low"},
             {[&] { s.uniform(-kInf, 0); }, "uniform: low must be finite"},
             {[&] { s.uniform(-1e308, 1e308); }, "with a finite width"},
             {[&] { s.gamma(-1, 1); }, "gamma: shape must be"},
             {[&] { s.gamma(1, -1); }, "gamma: scale must be"},
             {[&] {
                std::vector<double> out(2);
                s.fill_normal(out, 0, -1);
              },
              "normal: scale"}};
  const qvalea::Stream before = s;
  for (size_t i = 0; i < std::size(bad); ++i) {
    try {
      bad[i].call();
      ADD_FAILURE() << "case " << i << " did not throw";
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), qvalea::status::parameter_outside_domain) << i;
      EXPECT_NE(std::string(error.what()).find(bad[i].says), std::string::npos) << error.what();
    }
  }
  EXPECT_TRUE(s == before);
  EXPECT_THROW(s.integers(5, 5), std::invalid_argument);
  EXPECT_THROW(s.integers(6, 5), std::invalid_argument);
}

TEST(BoundedIntegers, StayInRangeAndCoverIt) {
  struct Case {
    int64_t low, high;
  };
  // The last two cases sit at the ends of int64_t, where computing with the bounds could overflow.
  // With the upper bound excluded, the last one allows just INT64_MAX - 2 and INT64_MAX - 1.
  const Case cases[] = {{0, 1}, {0, 6}, {-3, 4}, {INT64_MIN, INT64_MIN + 3}, {INT64_MAX - 2, INT64_MAX}};
  for (const Case& c : cases) {
    qvalea::Stream s("XOR128", 44);
    std::map<int64_t, int> seen;
    for (int i = 0; i < 600; ++i) {
      const int64_t x = s.integers(c.low, c.high);
      ASSERT_GE(x, c.low);
      ASSERT_LT(x, c.high);
      ++seen[x];
    }
    // Every draw was already checked to lie in the range, so as many distinct values as the range
    // is wide means that each one came up.
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low)) << c.low;
  }
  // The widest range takes the words as they are (only words 0 and 2^64 - 1 behave otherwise).
  qvalea::Stream a("MH3", 3), b("MH3", 3);
  // Flipping the top bit turns the signed result into its distance from INT64_MIN: INT64_MIN
  // becomes 0 and 0 becomes 2^63. That distance is the word itself.
  EXPECT_EQ(static_cast<uint64_t>(a.integers(INT64_MIN, INT64_MAX)) ^ 0x8000000000000000ULL, b.next64());
}

// A range just above 2^63 rejects words below 2^64 mod range: without that, the values below 2^63 - 1
// would come twice as often as the others.
TEST(BoundedIntegers, WordsOfTheBiasedTailAreDrawnAgain) {
  const int64_t low = INT64_MIN, high = 1;  // range 2^63 + 1, 2^64 mod range = 2^63 - 1
  qvalea::Stream s("XOR64", 77), words("XOR64", 77);
  const uint64_t range = (uint64_t{1} << 63) + 1;
  for (int i = 0; i < 200; ++i) {
    uint64_t w = words.next64();
    // The bound range - 2 is 2^63 - 1, the 2^64 mod range of above. Nearly half of all words fall
    // below it, so 200 draws pass through many redraws, and both streams must skip the same words
    // to stay in step.
    while (w < range - 2)
      w = words.next64();
    // The sum is made in unsigned arithmetic, where wrapping is defined. low is 2^63 as an
    // unsigned value, so the largest remainder, 2^63, gives 2^64, which wraps to 0, the highest
    // value below high.
    ASSERT_EQ(s.integers(low, high), static_cast<int64_t>(static_cast<uint64_t>(low) + w % range));
  }
}

// On MT64 the scalar form takes its words straight from the engine's state: mixed with the other
// draws, copies, moves, saved states and skips, across many twists, every value is what
// std::mt19937_64 of the same seed gives, and a copy drawing on never moves the original.
TEST(BoundedIntegers, Mt64ValuesFollowTheEngineThroughEveryOtherUse) {
  qvalea::Stream stream("MT64", 2027);
  std::mt19937_64 oracle(2027);
  const auto next_value = [&oracle] {
    uint64_t word = oracle();
    while (word < 4)  // 2^64 mod 6
      word = oracle();
    return static_cast<int>(word % 6);
  };
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    switch (i % 9) {
      case 0: {
        qvalea::Stream copy(stream);
        for (int k = 0; k < 400; ++k)
          (void)copy.integers(0, 6);
        break;
      }
      case 1: {
        qvalea::Stream moved(std::move(stream));
        stream = std::move(moved);
        break;
      }
      case 2:
        stream = qvalea::Stream::restore(stream.save());
        break;
      case 3:
        ASSERT_EQ(stream.next64(), oracle());
        break;
      case 4:
        ASSERT_EQ(stream.next32(), static_cast<uint32_t>(oracle() >> 32));
        break;
      case 5: {
        std::vector<int64_t> span(5);
        stream.integers(span, 0, 6);
        for (int64_t value : span)
          ASSERT_EQ(value, next_value());
        break;
      }
      case 6:
        stream.skip_native(7);
        oracle.discard(7);
        break;
      default:
        for (int k = 0; k < 40; ++k)
          ASSERT_EQ(stream.integers(0, 6), next_value());
    }
  }
}

// Digests of bounded integers as the streams give them: scalar values, then a span of 64-bit values, then
// a span of 16-bit ones. Narrow, odd, power-of-two and rejection-heavy ranges on 64-bit, 32-bit and
// counter engines; any change of the values or of the words they consume changes a digest.
TEST(BoundedIntegers, ValuesMatchTheirDigests) {
  struct Case {
    const char* method;
    int64_t low, high;
    uint64_t digest;
  };
  const Case cases[] = {
      {"MT64", 0, 6, 2043320847419450236ULL},
      {"MT64", -5, 5, 14631385791018870381ULL},
      {"MT64", 0, int64_t{1} << 40, 5689933979757493202ULL},
      {"MT64", INT64_MIN, 1, 4353009099158864146ULL},
      {"MT64", INT64_MIN, INT64_MAX, 14600888244777041698ULL},
      {"PCG64I", 0, 6, 11132482390177675286ULL},
      {"PCG64I", 3, 1000003, 5180027879403014427ULL},
      {"FRY4X64", 0, 6, 14461712993518858963ULL},
      {"FRY4X64", INT64_MIN, 3, 8559009244324146262ULL},
      {"MTHYBRID", 0, 6, 8410327639245306942ULL},
      {"MTHYBRID", INT64_MIN, 1, 8328764905431706480ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " [" + std::to_string(c.low) + ", " + std::to_string(c.high) + ")");
    qvalea::Stream stream(c.method, 2027, 5);
    uint64_t digest = 14695981039346656037ULL;
    const auto mix = [&digest](uint64_t value) { digest = (digest ^ value) * 1099511628211ULL; };
    for (int i = 0; i < 300; ++i)
      mix(static_cast<uint64_t>(stream.integers(c.low, c.high)));
    std::vector<int64_t> wide(777);
    stream.integers(wide, c.low, c.high);
    for (int64_t value : wide)
      mix(static_cast<uint64_t>(value));
    std::vector<uint16_t> narrow(301);
    stream.integers(std::span<uint16_t>(narrow), 7, 7 + static_cast<uint16_t>(1 + c.high % 60000));
    for (uint16_t value : narrow)
      mix(value);
    mix(stream.next64());
    EXPECT_EQ(digest, c.digest);
  }
}

}  // namespace
