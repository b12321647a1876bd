// Seeds that mean what they say, strict refusals with their lenient counterparts, and the members that
// make qvalea::Stream a standard engine: Stream(), Stream(seed), seed(), seed(v), discard, << and >>, seed
// sequences and iterator ranges, the engine table's rows on every engine, integers().
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qvalea/stream.hpp"
#include "support/seen_messages.h"
#include "support/text_round_trip.h"

namespace {

qvalea::Stream lenient(const char* method, std::optional<qvalea::Number> seed,
                       std::optional<qvalea::Number> key = {}, uint64_t key_offset = 0) {
  return qvalea::Stream(qvalea::StreamOptions{method, seed, key, key_offset, /*lenient=*/true});
}

TEST(SeedZero, IsTheSeedZeroAsInTheStandardLibrary) {
  qvalea::Stream mt64("MT64", 0);
  std::mt19937_64 reference64(0);
  qvalea::Stream mt32("MT32", 0.0);  // a double that holds 0 is 0
  std::mt19937 reference32(0);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(mt64(), reference64());
    ASSERT_EQ(mt32.next32(), reference32());
  }
  EXPECT_EQ(mt64.initial_seed(), 0u);
  // Reproducible: two streams of seed 0 are one stream, for every engine that takes it.
  for (const char* method :
       {"MTHYBRID", "FRY4X64", "FRY2X32", "PCG64I", "PCG32I", "XOR64", "XOR4096", "MH3"}) {
    SCOPED_TRACE(method);
    qvalea::Stream a(method, 0), b(method, 0);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.next64(), b.next64());
    a.restart();
    qvalea::Stream c(method, 0);
    EXPECT_EQ(a.next64(), c.next64());  // a restart keeps the seed 0
  }
  // A method without seed refuses the seed 0 as it refuses any other (or, lacking the hardware, itself).
  EXPECT_THROW(qvalea::Stream("RDRAND", 0), qvalea::Error);
  // An automatic seed is one of the stream's own.
  EXPECT_FALSE(qvalea::Stream::automatic("MT64") == qvalea::Stream::automatic("MT64"));
}

// Engines whose state would never change from the seed 0 refuse it, naming the engine; a lenient stream
// takes an automatic seed instead and says so.
TEST(SeedZero, IsRefusedWhereTheEngineCouldNotLeaveIt) {
  for (const char* method : {"SUBKEY32", "SUBKEY64", "RANUNI"}) {
    SCOPED_TRACE(method);
    try {
      qvalea::Stream stream(method, 0);
      ADD_FAILURE() << "no exception";
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), qvalea::status::seed_mapped);
      EXPECT_NE(std::string(error.what()).find(std::string("method ") + method), std::string::npos)
          << error.what();
    }
    SeenMessages messages;
    qvalea::Stream replaced = lenient(method, 0);
    EXPECT_TRUE(messages.has(qvalea::status::seed_mapped));
    EXPECT_NE(replaced.initial_seed(), 0u);
  }
}

struct Refused {
  const char* method;
  std::optional<qvalea::Number> seed;
  std::optional<qvalea::Number> key;
  uint64_t key_offset;
  uint32_t code;
  const char* says;
  uint32_t lenient_status;  // what the host's behaviour leaves in status()
};

// Whatever the method would not take as given is refused with a message naming the value, the bound and
// the method; lenient keeps the host's behaviour.
TEST(StrictSeeds, RefuseWhatTheMethodWouldNotTakeAsGiven) {
  using namespace qvalea::status;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Refused cases[] = {
      {"MT32",
       4294967296ULL,
       {},
       0,
       seed_mapped,
       "The seed 4294967296 is not a whole number from 0 to 4294967295 as method MT32",
       0},
      {"MT64", -1, {}, 0, seed_mapped, "The seed -1 is not a whole number", 0},
      {"MTHYBRID", 1.5, {}, 0, seed_mapped, "The seed 1.5 is not", 0},
      {"FRY4X64", nan, {}, 0, seed_mapped, "The seed NaN is not", 0},
      {"PCG64I", 1, 2.5, 0, key_invalid, "from 0 to 1048575 for method PCG64I", key_invalid},
      {"PCG64I", 1, 1048576, 0, key_invalid, "The key 1048576 exceeds the limit 1048575 of method PCG64I",
       key_invalid},
      {"MT32",
       1,
       {},
       4294967296ULL,
       key_invalid,
       "The key offset 4294967296 exceeds the limit 4294967295 of method MT32",
       key_invalid},
      {"MTHYBRID", 1, {}, 4294967296ULL, key_invalid, "key offset 4294967296", key_invalid},
      {"FRY2X32", 1, {}, 4294967296ULL, key_invalid, "key offset 4294967296", key_invalid},
      {"PCG64I",
       1,
       {},
       uint64_t{1} << 43,
       key_invalid,
       "The key offset 8796093022208 exceeds the limit 8796093022207",
       key_invalid},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      qvalea::Stream stream(qvalea::StreamOptions{c.method, c.seed, c.key, c.key_offset});
      ADD_FAILURE() << "no exception";
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
      // It says what happened: nothing was used in the refused value's place.
      EXPECT_EQ(std::string(error.what()).find("instead"), std::string::npos) << error.what();
    }
    SeenMessages messages;
    EXPECT_EQ(lenient(c.method, c.seed, c.key, c.key_offset).status(), c.lenient_status);
  }
}

// Offsets up to the engine's field are streams of their own; the lenient host path ignores one beyond
// it (offset 2^32 on a 32-bit field used to be offset 0's stream, silently).
TEST(StrictSeeds, KeyOffsetsWithinTheFieldAreTheirOwnStreams) {
  for (const char* method : {"MT32", "MT1998", "MTHYBRID", "FRY2X32"}) {
    SCOPED_TRACE(method);
    qvalea::Stream zero(method, 9, {}, 0);
    qvalea::Stream top(method, 9, {}, 4294967295ULL);
    EXPECT_NE(zero.next64(), top.next64());
    SeenMessages messages;
    qvalea::Stream beyond = lenient(method, 9, {}, 4294967296ULL);
    qvalea::Stream fresh(method, 9, {}, 0);
    EXPECT_EQ(beyond.status(), qvalea::status::key_invalid);
    EXPECT_TRUE(messages.has(qvalea::status::key_too_large));
    EXPECT_EQ(beyond.next64(), fresh.next64());
  }
  qvalea::Stream wide("FRY4X64", 9, {}, uint64_t{1} << 40);
  EXPECT_EQ(wide.key_offset(), uint64_t{1} << 40);
  // Where there is no field at all, an offset changes nothing, as on the routines' call sites.
  EXPECT_EQ(qvalea::Stream("XOR64", 9, {}, 5).next64(), qvalea::Stream("XOR64", 9).next64());
}

TEST(StandardEngine, ConstructorsTakeASeedOrNothingAndRefuseANullName) {
  const std::string method = qvalea::default_method();
  qvalea::Stream plain(42);
  EXPECT_EQ(plain.method_name(), method);
  EXPECT_TRUE(plain == qvalea::Stream(method, 42));
  EXPECT_TRUE(qvalea::Stream(uint8_t{7}) == qvalea::Stream(method, 7));
  EXPECT_TRUE(qvalea::Stream(0) == qvalea::Stream(method, 0));
  // No seed is the default seed, the same stream every time; an automatic seed is asked for by name.
  EXPECT_TRUE(qvalea::Stream() == qvalea::Stream(method, qvalea::Stream::default_seed));
  EXPECT_TRUE(qvalea::Stream() == qvalea::Stream());
  EXPECT_EQ(qvalea::Stream().initial_seed(), qvalea::Stream::default_seed);
  EXPECT_EQ(qvalea::Stream::automatic().method_name(), method);
  EXPECT_EQ(qvalea::Stream::automatic("PCG64I", 3, 2).key_offset(), 2u);
  qvalea::StreamOptions both;
  both.seed = 5;
  both.automatic_seed = true;
  EXPECT_THROW(qvalea::Stream{both}, std::invalid_argument);
  // The default seed is std::mt19937's: the Mersenne Twisters start as the standard library's do.
  qvalea::Stream mt32("MT32"), mt64("MT64");
  std::mt19937 reference32;
  std::mt19937_64 reference64;
  for (int i = 0; i < 700; ++i) {
    ASSERT_EQ(mt32.next32(), reference32());
    ASSERT_EQ(mt64(), reference64());
  }
  // A method without seed takes none by default either.
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    if (info.seed_bits == 0 && info.available) {
      EXPECT_NO_THROW(qvalea::Stream{info.name}) << info.name;
    }
  }
  const char* none = nullptr;
  EXPECT_THROW(qvalea::Stream{none}, qvalea::Error);
  EXPECT_THROW(qvalea::Stream(none, 5), qvalea::Error);
}

TEST(StandardEngine, SeedStartsAfreshWithTheSameMethodKeyAndOffset) {
  qvalea::Stream stream("FRY4X64", 1, 5, 3);
  stream.discard(10);
  stream.seed(7);
  EXPECT_TRUE(stream == qvalea::Stream("FRY4X64", 7, 5, 3));
  // A seed the method refuses leaves the stream as it was.
  const qvalea::Stream before = stream;
  EXPECT_THROW(stream.seed(-1), qvalea::Error);
  EXPECT_TRUE(stream == before);
}

TEST(StandardEngine, TextFormRoundTripsTheWholeState) {
  qvalea::Stream stream("MT64", 5);
  stream.discard(123);
  (void)stream.normal();  // leaves a spare normal deviate in the state
  qvalea::Stream read("FRY4X64", 1);
  ASSERT_TRUE(qvtest::read_back_as_text(stream, read));
  EXPECT_TRUE(read == stream);
  EXPECT_EQ(read.normal(), stream.normal());
  EXPECT_EQ(read(), stream());
  // Text that is no saved stream sets failbit and changes nothing.
  const qvalea::Stream untouched = read;
  // Any character stream takes it: a wide one as well.
  qvalea::Stream read_wide("MT32", 1);
  ASSERT_TRUE(qvtest::read_back_as_text<wchar_t>(stream, read_wide));
  EXPECT_TRUE(read_wide == stream);
  std::string damaged = (std::ostringstream() << stream).str();
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == '0' ? '1' : '0';
  for (const std::string& bad :
       {damaged, std::string("qvalea xyz"), std::string("other 00"), std::string("")}) {
    std::istringstream in(bad);
    in >> read;
    EXPECT_TRUE(in.fail()) << bad;
    EXPECT_TRUE(read == untouched) << bad;
  }
}

// Four words of the sequence: the first two are the seed, the next two the key, each within what the
// method takes.
TEST(StandardEngine, SeedSequencesPlaceSeedAndKey) {
  auto words = [] {
    std::seed_seq sequence{1, 2, 3};
    std::vector<uint32_t> w(4);
    sequence.generate(w.begin(), w.end());
    return w;
  }();
  const uint64_t seed64 = words[0] | uint64_t{words[1]} << 32;
  const uint64_t key64 = words[2] | uint64_t{words[3]} << 32;
  struct Case {
    const char* method;
    uint64_t seed;
    uint64_t key;
  };
  const Case cases[] = {{"FRY4X64", seed64, key64},
                        {"MT32", words[0], words[2]},
                        {"PCG64I", seed64, key64 % 1048576},
                        {"XOR64", seed64, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    std::seed_seq sequence{1, 2, 3};
    qvalea::Stream stream(sequence, c.method);
    EXPECT_TRUE(stream == qvalea::Stream(c.method, c.seed, c.key))
        << stream.initial_seed() << " " << stream.key();
    std::seed_seq again{1, 2, 3};
    stream.seed(again);
    EXPECT_TRUE(stream == qvalea::Stream(c.method, c.seed, c.key));
    std::seed_seq method_first{1, 2, 3};
    EXPECT_TRUE(qvalea::Stream(c.method, method_first) == stream);
  }
}

// A seed sequence that gives fixed words, to hold iterator seeding to the seed-sequence rule.
struct FixedWords {
  std::vector<uint32_t> words;
  template <class It>
  void generate(It first, It last) {
    for (size_t i = 0; first != last; ++first, ++i)
      *first = i < words.size() ? words[i] : 0;
  }
};

// Boost.Random's iterator seeding: four words from the range, as a seed sequence's, and first moved
// past them; too few words are refused.
TEST(StandardEngine, IteratorRangesSeedAsSeedSequenceWords) {
  const std::vector<int64_t> values{7, -1, 9, 4294967298, 99};
  FixedWords words{{7, 4294967295u, 9, 2}};
  auto first = values.begin();
  qvalea::Stream from_range(first, values.end());
  EXPECT_EQ(first - values.begin(), 4);
  EXPECT_TRUE(from_range == qvalea::Stream(words));
  first = values.begin();
  qvalea::Stream reseeded("FRY4X64", 1);
  reseeded.seed(first, values.end());
  EXPECT_TRUE(reseeded == qvalea::Stream(words, "FRY4X64"));
  for (const size_t count : {0, 3}) {
    auto short_first = values.begin();
    EXPECT_THROW(qvalea::Stream(short_first, values.begin() + count), std::invalid_argument) << count;
    short_first = values.begin();
    EXPECT_THROW(reseeded.seed(short_first, values.begin() + count), std::invalid_argument) << count;
  }
}

// Every reproducible engine by its own name: what <random>'s engine table asks of an engine type E,
// with E a stream of that method.
std::vector<std::string> seeded_engines() {
  std::vector<std::string> names;
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    if (info.name == info.engine && info.seed_bits > 0) names.push_back(info.name);
  }
  return names;
}

qvalea::MethodInfo info_of(const std::string& method) {
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    if (info.name == method) return info;
  }
  throw std::invalid_argument(method);
}

class EachEngineAsStandard : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Engines, EachEngineAsStandard, testing::ValuesIn(seeded_engines()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// discard(z) leaves a stream where z calls of operator() leave it; the 32-bit view's discard where z
// calls of next32 do.
TEST_P(EachEngineAsStandard, DiscardEqualsCallsOfTheGenerator) {
  const std::string& method = GetParam();
  for (const uint64_t z : {0, 1, 2, 3, 5, 311, 312, 313, 623, 624, 625, 1000, 2500}) {
    qvalea::Stream called(method, 77, {}, 3), discarded(method, 77, {}, 3);
    (void)called.next32();  // mid-word on the engines that hand out halves
    (void)discarded.next32();
    for (uint64_t i = 0; i < z; ++i)
      (void)called();
    discarded.discard(z);
    ASSERT_TRUE(discarded == called) << z;
    ASSERT_EQ(discarded(), called()) << z;
    for (uint64_t i = 0; i < z; ++i)
      (void)called.next32();
    discarded.words32().discard(z);
    ASSERT_TRUE(discarded == called) << z;
    ASSERT_EQ(discarded.next32(), called.next32()) << z;
  }
  // A far discard is a jump or a walk, and the same either way.
  qvalea::Stream once(method, 5), twice(method, 5);
  once.discard(uint64_t{1} << 21);
  twice.discard(uint64_t{1} << 20);
  twice.discard(uint64_t{1} << 20);
  EXPECT_TRUE(once == twice);
}

TEST_P(EachEngineAsStandard, MeetsTheRandomNumberEngineTable) {
  using qvalea::Stream;
  const std::string& method = GetParam();
  // E(): the same state every time.
  EXPECT_TRUE(Stream(method) == Stream(method));
  EXPECT_TRUE(Stream(method) == Stream(method, Stream::default_seed));
  // E(x): a copy, equal to its original and drawing what it draws.
  Stream original(method, 11);
  original.discard(9);
  Stream copy(original);
  EXPECT_TRUE(copy == original);
  EXPECT_EQ(copy(), original());
  // x != y for different states, e.seed(s) == E(s), e.seed() == E().
  for (const uint64_t s : {uint64_t{1}, uint64_t{539157235}, info_of(method).max_seed}) {
    const Stream seeded(method, s);
    EXPECT_TRUE(seeded != Stream(method, s ^ 2)) << s;
    Stream reseeded(method, 99);
    (void)reseeded();
    reseeded.seed(s);
    EXPECT_TRUE(reseeded == seeded) << s;
    EXPECT_EQ(reseeded.initial_seed(), s);
  }
  Stream reset(method, 99);
  reset.discard(5);
  reset.seed();
  EXPECT_TRUE(reset == Stream(method));
  // E(q) and e.seed(q).
  std::seed_seq q1{3, 1, 4}, q2{3, 1, 4};
  const Stream from_sequence(method, q1);
  Stream reseeded(method);
  reseeded.seed(q2);
  EXPECT_TRUE(reseeded == from_sequence);
  // e(): one call is discard(1).
  Stream called(method), skipped(method);
  (void)called();
  skipped.discard(1);
  EXPECT_TRUE(called == skipped);
  // os << x, is >> v: v == x.
  Stream read(method, 1);
  EXPECT_TRUE(qvtest::read_back_as_text(original, read));
  EXPECT_TRUE(read == original);
  EXPECT_EQ(read(), original());
}

// Where a seed does not fit the method, a strict stream refuses it instead of reducing it as <random>'s
// engines do (std::mt19937(2^32) is std::mt19937(0)); the stream that refuses a new seed stays as it was.
TEST_P(EachEngineAsStandard, RefusesSeedsBeyondItsRange) {
  const std::string& method = GetParam();
  qvalea::Stream stream(method, 3);
  const qvalea::Stream before = stream;
  EXPECT_THROW(stream.seed(-1), qvalea::Error);
  EXPECT_THROW(stream.seed(0.5), qvalea::Error);
  EXPECT_TRUE(stream == before);
  const uint64_t max_seed = info_of(method).max_seed;
  if (max_seed < std::numeric_limits<uint64_t>::max()) {
    EXPECT_THROW(qvalea::Stream(method, max_seed + 1), qvalea::Error);
    EXPECT_THROW(stream.seed(max_seed + 1), qvalea::Error);
  }
}

// One algorithm for every integral type: the same words give the same offsets from low.
TEST(Integers, EveryIntegralTypeFullUnsignedRangeIncluded) {
  qvalea::Stream a("FRY4X64", 3), b("FRY4X64", 3), c("FRY4X64", 3);
  for (int i = 0; i < 200; ++i) {
    const int64_t reference = a.integers(int64_t{-5}, int64_t{95});
    EXPECT_EQ(b.integers(0u, 100u), static_cast<unsigned>(reference + 5));
    EXPECT_EQ(c.integers(int8_t{-5}, int8_t{95}), reference);
  }
  qvalea::Stream wide("FRY4X64", 4);
  bool high_half = false;
  for (int i = 0; i < 64; ++i) {
    const uint64_t whole = wide.integers(uint64_t{0}, std::numeric_limits<uint64_t>::max());
    EXPECT_LT(whole, std::numeric_limits<uint64_t>::max());
    high_half = high_half || whole >= uint64_t{1} << 63;
    EXPECT_LT(wide.integers(0, uint64_t{1} << 63), uint64_t{1} << 63);  // mixed types: their common type
  }
  EXPECT_TRUE(high_half);
  std::vector<uint16_t> out(50);
  wide.integers(std::span<uint16_t>(out), 10, 20);
  for (uint16_t value : out) {
    EXPECT_GE(value, 10);
    EXPECT_LT(value, 20);
  }
  EXPECT_THROW(wide.integers(-5, 10ULL), std::invalid_argument);  // -5 is no unsigned value
  EXPECT_THROW(wide.integers(uint64_t{7}, uint64_t{7}), std::invalid_argument);
}

// bool and the character types are no bounds, as for uniform_int_distribution: a plain constraint
// refuses them, not an assertion deep in the library.
template <class T>
constexpr bool drawable = requires(qvalea::Stream& stream, T bound) {
  stream.integers(bound, bound);
};
static_assert(drawable<signed char> && drawable<unsigned char> && drawable<int16_t> && drawable<uint64_t>);
static_assert(!drawable<char> && !drawable<bool> && !drawable<char8_t> && !drawable<wchar_t>);

// A stream whose state stops changing cannot give an accepted word; the redraws end with an error.
TEST(Integers, AStreamThatRepeatsItselfEndsTheRedraws) {
  qvalea::Stream stuck("SUBKEY64", 12345);  // without a key its state never changes
  const int64_t low = std::numeric_limits<int64_t>::min();
  try {
    (void)stuck.integers(low, int64_t{1});
    ADD_FAILURE() << "no exception";
  } catch (const qvalea::Error& error) {
    EXPECT_EQ(error.code(), qvalea::status::stream_repeats);
    EXPECT_NE(std::string(error.what()).find("the stream repeats itself"), std::string::npos);
  }
  std::vector<int64_t> out(3);
  EXPECT_THROW(stuck.integers(out, low, 1), qvalea::Error);
  // A range that accepts every word needs no redraw.
  EXPECT_NO_THROW((void)stuck.integers(0, 2));
}

}  // namespace
