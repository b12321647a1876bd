// Integral seeds and keys go in exactly; set-up problems throw unless the stream is lenient.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qvalea/stream.hpp"
#include "stream/rng_stream.h"
#include "support/raw_stream.h"
#include "support/seen_messages.h"

namespace {

using qvtest::RawStream;

TEST(IntegralSeeds, Mt64TakesAllSixtyFourBits) {
  // The seed is 2^53 + 1, the smallest positive whole number a double cannot hold. If it passed
  // through a double on its way in, it would arrive as 2^53.
  qvalea::Stream stream("MT64", 9007199254740993ULL);
  EXPECT_EQ(stream.initial_seed(), 9007199254740993ULL);
  std::mt19937_64 reference(9007199254740993ULL);
  // The state of this engine has 312 words, so 2000 draws run into its seventh block and compare
  // the regenerated state too, not just the seeding.
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(stream(), reference());
  // The double nearest to it is another seed.
  qvalea::Stream rounded("MT64", 9007199254740993.0);
  // The literal lies halfway between two doubles, ending in 992 and 994, and rounds to the one
  // with the even significand, 2^53.
  EXPECT_EQ(rounded.initial_seed(), 9007199254740992ULL);
}

// For every seed and key a double holds exactly, the integer and the double give the module's stream,
// including seeds a lenient stream maps (beyond 32 bits on a 32-bit method) and keys at a method's limit.
TEST(IntegralSeeds, IntegersAndExactDoublesGiveTheModulesStream) {
  struct Case {
    const char* method;
    uint64_t seed;
    uint64_t key;
  };
  // Each seed and key is either below 2^53 or a power of two, so the casts to double below lose
  // nothing. A case such as 2^53 + 1 would make the two streams differ for a reason this test is
  // not about.
  const Case cases[] = {
      {"MTHYBRID", 1, 0},          {"MTHYBRID", 4294967295ULL, 0}, {"MTHYBRID", 4294967296ULL, 0},
      {"MT32", 1ULL << 53, 0},     {"RANUNI", 2147483648ULL, 0},   {"FRY4X64", 1ULL << 53, 1ULL << 52},
      {"FRY2X32", 77, 4294967295}, {"PCG64I", 12345, 1048575},     {"PCG32I", 5, 1023},
      {"MT64", 1ULL << 63, 0},     {"SUBKEY64", 9, 1048575},       {"XOR1024", 4294967296ULL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " seed " + std::to_string(c.seed) + " key " + std::to_string(c.key));
    const double seed = static_cast<double>(c.seed);
    const double key = static_cast<double>(c.key);
    // Lenient because a strict stream refuses some of these seeds, such as 2^32 on MTHYBRID. The
    // two streams differ only in the type that carries seed and key.
    qvalea::Stream integral(qvalea::StreamOptions{c.method, c.seed, c.key, 0, /*lenient=*/true});
    qvalea::Stream real(qvalea::StreamOptions{c.method, seed, key, 0, /*lenient=*/true});
    RawStream raw(c.method, seed, key);
    // Compared with the module's record and not with c.seed, since a mapped seed is no longer the
    // one given.
    EXPECT_EQ(integral.initial_seed(), raw.record.seed);
    EXPECT_EQ(integral.key(), raw.record.key);
    for (int i = 0; i < 50; ++i) {
      // Drawn once a round and kept, so that the three streams advance in step.
      const uint64_t expected = raw.next64();
      ASSERT_EQ(integral(), expected);
      ASSERT_EQ(real(), expected);
    }
  }
}

TEST(IntegralSeeds, AnySignedOrUnsignedTypeIsIntegral) {
  const qvalea::Stream from_short("PCG64I", static_cast<short>(7), static_cast<unsigned char>(3));
  const qvalea::Stream from_long("PCG64I", 7L, 3ULL);
  EXPECT_TRUE(from_short == from_long);
  // As 64-bit patterns, -1 and ~0ULL are the same; negative() is what tells them apart.
  EXPECT_TRUE(qvalea::Number(int64_t{-1}).negative());
  EXPECT_EQ(qvalea::Number(int64_t{-1}).as_double(), -1.0);
  EXPECT_EQ(qvalea::Number(~0ULL).bits(), ~0ULL);
  EXPECT_FALSE(qvalea::Number(~0ULL).negative());
}

TEST(IntegralSeeds, MappedSeedsWarnThroughTheHandler) {
  // Declared before the stream, because the message comes while the stream is being constructed.
  SeenMessages messages;
  qvalea::Stream stream(qvalea::StreamOptions{"MTHYBRID", 4294967296ULL, {}, 0, /*lenient=*/true});
  // Mapping a seed is only a warning: the status stays 0, unlike a refused key.
  EXPECT_EQ(stream.status(), 0u);
  EXPECT_TRUE(messages.has(qvalea::status::seed_mapped));
  // The low 32 bits of 2^32 are all zero, so merely cutting the seed to 32 bits would leave 0
  // here.
  EXPECT_NE(stream.initial_seed(), 0u);
}

// A negative or NaN seed asks the module for an automatic seed without a word; a lenient stream says so.
TEST(IntegralSeeds, ReplacedSeedsWarn) {
  for (const qvalea::Number seed : {qvalea::Number(-5), qvalea::Number(-5.0), qvalea::Number(std::nan(""))}) {
    // New for each seed, so that a message from one round cannot satisfy the next.
    SeenMessages messages;
    qvalea::Stream stream(qvalea::StreamOptions{"MT64", seed, {}, 0, /*lenient=*/true});
    EXPECT_TRUE(messages.has(qvalea::status::seed_mapped));
    EXPECT_NE(stream.initial_seed(), 0u);
  }
  // The counterpart: 0 and 5 are both seeds taken as given, so neither stream may report anything.
  SeenMessages none;
  qvalea::Stream automatic("MT64", 0);
  qvalea::Stream given("MT64", 5);
  EXPECT_TRUE(none.seen.empty());
}

// An empty optional means that the value is not given. The code is expected twice: in the
// exception of a strict stream and in status() of a lenient one.
struct StrictCase {
  const char* method;
  std::optional<qvalea::Number> seed;
  std::optional<qvalea::Number> key;
  uint32_t code;
  const char* says;  // a piece of what()
};

TEST(StrictStreams, SetUpProblemsThrowWithTheInput) {
  // The integer keys for PCG64I and PCG32I start one past the limits, 2^20 and 2^10. The key 2^32
  // would become a valid 0 if cut to 32 bits, so the message must show it in full.
  const StrictCase cases[] = {
      {"PCG64", 1, {}, qvalea::status::unknown_method, "unknown method 'PCG64'; did you mean PCG64I"},
      {"NOSUCHMETHOD", 1, {}, qvalea::status::unknown_method, "NOSUCHMETHOD"},
      {"FRY4X64", 5, 2.5, qvalea::status::key_invalid, "2.5"},
      {"MT64", 5, -1, qvalea::status::key_invalid, "-1"},
      {"PCG64I", 5, 1048576, qvalea::status::key_invalid, "1048576"},
      {"PCG32I", 5, 1024, qvalea::status::key_invalid, "1024"},
      {"PCG32I", 5, 4294967296ULL, qvalea::status::key_invalid, "4294967296"},
      {"XOR64", 5, 3, qvalea::status::key_not_taken, "3"},
  };
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(c.method);
    SeenMessages messages;
    try {
      qvalea::Stream stream(c.method, c.seed, c.key);
      ADD_FAILURE() << "no exception";
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
      // The message that became the exception is not shown a second time.
      for (const auto& m : messages.seen)
        EXPECT_EQ(std::string(error.what()).find(m.text), std::string::npos) << m.text;
    }
    // The same input must give a usable object when lenient. It is made after the loop over
    // messages.seen, so its own messages play no part in that check.
    const qvalea::Stream lenient(qvalea::StreamOptions{c.method, c.seed, c.key, 0, /*lenient=*/true});
    EXPECT_EQ(lenient.status(), c.code);
  }
}

TEST(StrictStreams, ErrorIsARuntimeError) {
  try {
    qvalea::Stream stream("RDRAND", 7);
    SUCCEED();  // a processor with the generator takes RDRAND, and the seed only warns... if at all
  } catch (const std::runtime_error& error) {
    // Catching by the base class shows the inheritance; the cast back has to succeed before code()
    // can be read, hence the ASSERT.
    const auto* strict = dynamic_cast<const qvalea::Error*>(&error);
    ASSERT_NE(strict, nullptr);
    EXPECT_TRUE(strict->code() == qvalea::status::seed_not_taken ||
                strict->code() == qvalea::status::no_hardware);
  }
}

TEST(StrictStreams, StatusTexts) {
  EXPECT_NE(qvalea::status_text(qvalea::status::unknown_method).find("MTHYBRID"), std::string::npos);
  EXPECT_NE(qvalea::status_text(qvalea::status::key_invalid).find("key"), std::string::npos);
  EXPECT_NE(qvalea::status_text(qvalea::status::routine_not_done).find("exchanged"), std::string::npos);
  EXPECT_EQ(qvalea::status_text(0x12345), "unknown status 0x12345");
  // For these codes only the presence of a text is checked: the fallback for a code without one
  // begins with "unknown", as in the line above.
  for (uint32_t code :
       {qvalea::status::no_memory, qvalea::status::seed_mapped, qvalea::status::argument_unusable,
        qvalea::status::state_invalid, qvalea::status::limit_used_up})
    EXPECT_EQ(qvalea::status_text(code).find("unknown"), std::string::npos) << std::hex << code;
}

TEST(Methods, KeyRangesAreWhatTheStreamTakes) {
  struct Expected {
    const char* name;
    int key_bits;
    int seed_bits;
  };
  // The widths agree with the keys refused above: 20 bits end at 1048575 and 10 bits at 1023,
  // while 0 stands for a method that takes no key or no seed.
  const Expected expected[] = {{"PCG64I", 20, 64},  {"PCG32I", 10, 32}, {"FRY4X64", 64, 64},
                               {"FRY2X32", 32, 32}, {"XOR64", 0, 64},   {"RDRAND", 0, 0}};
  const std::vector<qvalea::MethodInfo> list = qvalea::methods();
  for (const Expected& e : expected) {
    // Without this flag a method absent from the list would pass, with nothing compared.
    bool found = false;
    for (const qvalea::MethodInfo& info : list) {
      if (info.name != e.name) continue;
      found = true;
      EXPECT_EQ(info.key_bits, e.key_bits) << e.name;
      EXPECT_EQ(info.seed_bits, e.seed_bits) << e.name;
    }
    EXPECT_TRUE(found) << e.name;
  }
  // Lower case and the missing last letter must not keep the nearest name from coming first.
  EXPECT_EQ(qvalea::similar_method_names("pcg64").front(), "PCG64I");
  for (const char* slot : {"uniform", "u53_co", "u32_redraw", "uniform_full"})
    EXPECT_TRUE(qvalea::is_conversion_slot(slot)) << slot;
  for (const char* name : {"next64", "normal", ""})
    EXPECT_FALSE(qvalea::is_conversion_slot(name)) << name;
  // A name that resembles none gets an empty list, not the least bad match.
  EXPECT_TRUE(qvalea::similar_method_names("QQQQQQQQQQQQQQQQ").empty());
}

}  // namespace
