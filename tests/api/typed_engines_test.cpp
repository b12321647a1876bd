// The typed engines of qvalea/engines.hpp against Stream of the same method (words, seeds, refusals,
// conversions both ways), the standard engine's members, and their positions: advance forward and back,
// position() and seek(). Every typed engine runs every case (a typed test over the list below).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qvalea/engines.hpp"
#include "qvalea/stream.hpp"
#include "support/text_round_trip.h"

namespace {

template <class Engine>
class TypedEngine : public ::testing::Test {};

template <class Tuple>
struct TypesOf;
template <class... Engine>
struct TypesOf<std::tuple<Engine...>> {
  using type = ::testing::Types<Engine...>;
};
TYPED_TEST_SUITE(TypedEngine, TypesOf<qvalea::typed_engines>::type);

template <class... Engine>
std::set<std::string> names_of(std::tuple<Engine...>*) {
  return {std::string(Engine::method())...};
}

// A new engine of the table needs its typed engine (a line in qvalea/engines.hpp), and every typed engine
// is one of the table's reproducible engines.
TEST(TypedEngines, AreTheReproducibleEnginesOfTheTable) {
  std::set<std::string> reproducible;
  for (const qvalea::MethodInfo& info : qvalea::methods())
    if (info.name == info.engine && !info.needs_hardware) reproducible.insert(info.name);
  EXPECT_EQ(names_of(static_cast<qvalea::typed_engines*>(nullptr)), reproducible);
}

std::string name_of(std::string_view method) {
  return std::string(method);
}

bool takes_key(const std::string& method) {
  for (const qvalea::MethodInfo& info : qvalea::methods())
    if (info.name == method) return info.max_key != 0;
  return false;
}

// 400 words in a mixed order, so that a 32-bit engine's pairs and a counter engine's blocks both show.
template <class Source>
std::vector<uint64_t> words_of(Source& source) {
  std::vector<uint64_t> words;
  for (int i = 0; i < 100; ++i) {
    words.push_back(source.next64());
    words.push_back(source.next32());
    words.push_back(source.next32());
    words.push_back(source());
  }
  return words;
}

TYPED_TEST(TypedEngine, GivesTheWordsOfStreamForEverySeed) {
  using Engine = TypeParam;
  const std::string method = name_of(Engine::method());
  for (const uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{20261226}, Engine::max_seed}) {
    SCOPED_TRACE(seed);
    uint32_t refused = 0;
    try {
      qvalea::Stream stream(method, seed);
      Engine typed(seed);
      EXPECT_EQ(words_of(typed), words_of(stream));
    } catch (const qvalea::Error& error) {
      refused = error.code();
    }
    if (refused != 0) {
      // The seed 0 of an engine it would leave on a state it never leaves: refused by both.
      EXPECT_EQ(seed, 0u);
      try {
        Engine typed(seed);
        ADD_FAILURE() << "the typed engine took the seed Stream refuses";
      } catch (const qvalea::Error& error) {
        EXPECT_EQ(error.code(), refused);
      }
    }
  }
  Engine unseeded;
  qvalea::Stream default_seeded(method, Engine::default_seed);
  EXPECT_EQ(words_of(unseeded), words_of(default_seeded));
}

TYPED_TEST(TypedEngine, RefusesTheSeedsStreamRefuses) {
  using Engine = TypeParam;
  const std::string method = name_of(Engine::method());
  for (const qvalea::MethodInfo& info : qvalea::methods())
    if (info.name == method) {
      EXPECT_EQ(Engine::max_seed, info.max_seed);
      EXPECT_EQ(Engine::native_bits, info.native_bits);
    }
  std::vector<qvalea::Number> refused = {-1, 0.5, -0.0 - 1, 1e30};
  if (Engine::max_seed < UINT64_MAX) refused.emplace_back(Engine::max_seed + 1);
  for (const qvalea::Number& seed : refused) {
    uint32_t stream_code = 0;
    try {
      qvalea::Stream stream(method, seed);
    } catch (const qvalea::Error& error) {
      stream_code = error.code();
    }
    ASSERT_NE(stream_code, 0u) << "Stream takes seed " << seed.as_double();
    Engine engine(7);
    const Engine before = engine;
    try {
      engine.seed(seed);
      ADD_FAILURE() << "the typed engine took seed " << seed.as_double();
    } catch (const qvalea::Error& error) {
      EXPECT_EQ(error.code(), stream_code);
    }
    EXPECT_TRUE(engine == before) << "a refused seed changed the engine";
  }
  // A double that holds a whole number is that number.
  Engine from_double(42.0);
  EXPECT_TRUE(from_double == Engine(42));
}

TYPED_TEST(TypedEngine, ConvertsToAndFromAStreamOfItsMethod) {
  using Engine = TypeParam;
  const std::string method = name_of(Engine::method());
  // A stream with key and key offset where the method takes them, part-way through a block.
  const bool keyed = takes_key(method);
  qvalea::Stream stream(method, 99, keyed ? std::optional<qvalea::Number>(5) : std::nullopt, keyed ? 3 : 0);
  stream.next32();
  stream.next64();
  Engine typed(stream);
  qvalea::Stream copy(stream);
  EXPECT_EQ(words_of(typed), words_of(copy));

  qvalea::Stream back = typed.to_stream();
  EXPECT_EQ(words_of(back), words_of(typed));
  EXPECT_EQ(back.method_name(), method);

  const std::string other = method == "PCG64I" ? "FRY4X64" : "PCG64I";
  EXPECT_THROW(Engine{qvalea::Stream(other, 1)}, qvalea::Error);
}

TYPED_TEST(TypedEngine, MeetsTheStandardEngineRequirements) {
  using Engine = TypeParam;
  static_assert(std::uniform_random_bit_generator<Engine>);
  static_assert(Engine::min() == 0 && Engine::max() == UINT64_MAX);
  static_assert(std::is_trivially_copyable_v<Engine>);
  Engine a(11);
  Engine b = a;
  EXPECT_TRUE(a == b);
  a();
  EXPECT_NE(a != b, a == b);
  b();
  EXPECT_TRUE(a == b);

  // seed() is the default seed, seed(s) is Engine(s), seed(q) is Engine(q) is Stream(q, method).
  a.seed(12);
  EXPECT_TRUE(a == Engine(12));
  a.seed();
  EXPECT_TRUE(a == Engine());
  std::seed_seq sequence{1, 2, 3};
  Engine from_sequence(sequence);
  a.seed(sequence);
  EXPECT_TRUE(a == from_sequence);
  qvalea::Stream stream_from_sequence(sequence, name_of(Engine::method()));
  EXPECT_EQ(words_of(from_sequence), words_of(stream_from_sequence));

  // Boost.Random's habits: seeding from four words of a range, as from a seed sequence of those words,
  // and generate() filling 32-bit words with next32().
  struct CountingSequence {
    void generate(uint32_t* first, uint32_t* last) {
      for (uint32_t word = 1; first != last; ++first, ++word)
        *first = word;
    }
  };
  const std::vector<int> range{1, 2, 3, 4, 99};
  auto first = range.cbegin();
  Engine from_range(first, range.cend());
  EXPECT_EQ(first - range.cbegin(), 4);
  CountingSequence counting;
  qvalea::Stream stream_from_words(counting, name_of(Engine::method()));
  EXPECT_EQ(words_of(from_range), words_of(stream_from_words));
  auto short_first = range.cbegin() + 2;
  EXPECT_THROW(Engine(short_first, range.cend()), std::invalid_argument);
  Engine filling(9), drawing(9);
  uint32_t filled[5];
  filling.generate(filled, filled + 5);
  for (const uint32_t word : filled)
    EXPECT_EQ(word, drawing.next32());

  // discard(z) is z calls of operator().
  for (const unsigned long long z : {0ULL, 1ULL, 3ULL, 7ULL, 1000ULL}) {
    Engine skipped(5), drawn(5);
    skipped.discard(z);
    for (unsigned long long i = 0; i < z; ++i)
      drawn();
    EXPECT_TRUE(skipped == drawn) << z;
  }

  // << and >> give back the same engine; words that are no state set failbit and change nothing.
  Engine written(13);
  written.next32();
  Engine read;
  EXPECT_TRUE(qvtest::read_back_as_text(written, read));
  EXPECT_TRUE(read == written);
  Engine read_wide;
  EXPECT_TRUE(qvtest::read_back_as_text<wchar_t>(written, read_wide));
  EXPECT_TRUE(read_wide == written);
  const Engine untouched = read;
  const std::string text = (std::ostringstream() << written).str();
  const size_t last_space = text.rfind(' ');
  std::stringstream broken(last_space == std::string::npos ? "" : text.substr(0, last_space));
  broken >> read;
  EXPECT_TRUE(broken.fail());
  EXPECT_TRUE(read == untouched);

  // <random>'s distributions draw from it as from the stream.
  Engine engine(21);
  qvalea::Stream stream(name_of(Engine::method()), 21);
  std::uniform_int_distribution<int> dice(1, 6);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(dice(engine), dice(stream));
}

TYPED_TEST(TypedEngine, StateIsTheEnginesOwn) {
  using Engine = TypeParam;
  EXPECT_EQ(sizeof(Engine), sizeof(typename Engine::state_type));
}

// ---- Positions ---------------------------------------------------------------------------------------

// n native words drawn.
template <class Engine>
void draw_native(Engine& engine, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    if constexpr (Engine::native_bits == 64) {
      engine.next64();
    } else {
      engine.next32();
    }
  }
}

template <class Engine>
void advance_cases() {
  for (const uint64_t start : {0u, 1u, 2u, 3u, 5u}) {
    for (const uint64_t n : {1u, 2u, 3u, 4u, 5u, 8u, 1001u}) {
      SCOPED_TRACE(testing::Message() << "start " << start << ", n " << n);
      Engine origin(31);
      draw_native(origin, start);
      Engine advanced = origin, drawn = origin;
      advanced.advance(static_cast<int64_t>(n));
      draw_native(drawn, n);
      EXPECT_TRUE(advanced == drawn);
      advanced.advance(-static_cast<int64_t>(n));
      Engine again = advanced;
      draw_native(again, n);
      EXPECT_TRUE(again == drawn) << "back by n, then n draws, is where n draws from the start lead";
      EXPECT_EQ(words_of(advanced), words_of(origin));
    }
  }
  // Back from the seeded state and forward again wraps the period.
  Engine seeded(3);
  Engine moved = seeded;
  moved.advance(-1);
  moved.advance(1);
  EXPECT_EQ(words_of(moved), words_of(seeded));
}

template <class Engine>
constexpr bool is_mersenne = requires {
  typename Engine::core_type::recurrence;
};

// The Mersenne Twisters: forward only, byte for byte as drawing (the count is of the recurrence's words).
template <class Engine>
void mersenne_advance_cases() {
  for (const uint64_t n : {1u, 623u, 624u, 625u, 1000u, 100000u}) {
    Engine advanced(41), drawn(41);
    draw_native(advanced, 3);
    draw_native(drawn, 3 + n);
    advanced.advance(static_cast<int64_t>(n));
    EXPECT_TRUE(advanced == drawn) << n;
  }
  Engine engine(41);
  EXPECT_THROW(engine.advance(-1), std::invalid_argument);
}

template <class Engine>
constexpr bool can_advance = requires(Engine& e) {
  e.advance(1);
};

TYPED_TEST(TypedEngine, AdvanceForwardAndBackIsDrawing) {
  using Engine = TypeParam;
  if constexpr (is_mersenne<Engine>) {
    mersenne_advance_cases<Engine>();
  } else if constexpr (!can_advance<Engine>) {
    GTEST_SKIP() << "this engine only steps";
  } else {
    advance_cases<Engine>();
  }
}

template <class Engine>
constexpr bool is_counter_engine = requires(const Engine& e) {
  e.position();
};

TYPED_TEST(TypedEngine, PositionAndSeekCountNativeWords) {
  using Engine = TypeParam;
  if constexpr (is_counter_engine<Engine>) {
    Engine engine(8);
    for (uint64_t k = 0; k < 11; ++k) {
      ASSERT_EQ(engine.position(), k);
      draw_native(engine, 1);
    }
    Engine sought(8);
    sought.seek(7);
    Engine drawn(8);
    draw_native(drawn, 7);
    EXPECT_EQ(words_of(sought), words_of(drawn));
    // FRY2X32's first counter word holds 2^33 words' worth; the 64-bit ones far more.
    const int64_t far = Engine::native_bits == 64 ? int64_t{1} << 40 : int64_t{1} << 30;
    const uint64_t before = drawn.position().value();
    drawn.advance(far);
    EXPECT_EQ(drawn.position(), before + static_cast<uint64_t>(far));
    drawn.advance(-2 * far);
    if (Engine::native_bits == 64) {  // FRY2X32 counts modulo 2^33
      EXPECT_EQ(drawn.position(), std::nullopt) << "before the seeded state the counter tells no position";
    }
  } else {
    GTEST_SKIP() << "no position for this engine";
  }
}

// ---- Positions of Stream ---------------------------------------------------------------------------

// A stream of the method after n native words.
qvalea::Stream drawn_stream(const std::string& method, uint64_t n) {
  qvalea::Stream stream(method, 77, 3);
  for (uint64_t i = 0; i < n; ++i) {
    if (stream.native_bits() == 64) {
      stream.next64();
    } else {
      stream.next32();
    }
  }
  return stream;
}

TEST(StreamAdvance, IsDrawingWhereTheEngineCanJump) {
  for (const char* method :
       {"PCG64I", "PCG32I", "FRY2X64", "FRY2X32", "FRY4X64", "MT32", "MT64", "MT1998", "MTHYBRID"}) {
    SCOPED_TRACE(method);
    const bool mersenne = std::string_view(method).starts_with("MT");
    for (const uint64_t n : {1u, 5u, 623u, 624u, 625u, 1000u, 100000u}) {
      qvalea::Stream advanced = drawn_stream(method, 3);
      ASSERT_TRUE(advanced.advance(static_cast<int64_t>(n)));
      EXPECT_TRUE(advanced == drawn_stream(method, 3 + n)) << n;
      if (mersenne) {
        EXPECT_FALSE(advanced.advance(-1)) << "the Mersenne Twisters go forward only";
        continue;
      }
      ASSERT_TRUE(advanced.advance(-static_cast<int64_t>(n)));
      EXPECT_TRUE(advanced == drawn_stream(method, 3)) << n;
    }
  }
}

TEST(StreamAdvance, OtherEnginesChangeNothing) {
  for (const char* method : {"XOR64", "XOR4096", "RANUNI", "MH3", "SUBKEY64"}) {
    qvalea::Stream stream(method, 9);
    EXPECT_FALSE(stream.advance(5)) << method;
    EXPECT_FALSE(stream.advance(-5)) << method;
    EXPECT_TRUE(stream == qvalea::Stream(method, 9)) << method;
    EXPECT_EQ(stream.position(), std::nullopt) << method;
  }
}

TEST(StreamPosition, CountsTheNativeWordsSinceSeeding) {
  for (const char* method : {"PCG64I", "PCG32I", "FRY2X64", "FRY2X32", "FRY4X64"}) {
    SCOPED_TRACE(method);
    for (const uint64_t n : {0u, 1u, 3u, 4u, 1000u}) {
      qvalea::Stream stream = drawn_stream(method, n);
      ASSERT_EQ(stream.position(), n);
      qvalea::Stream sought(method, 77, 3);
      if (sought.seek(n)) {
        EXPECT_TRUE(sought == stream);
      }
    }
    // Far, within the period of the 32-bit engines (PCG32I: 2^32 words; FRY2X32's first counter word).
    qvalea::Stream far(method, 1);
    const int64_t distance = far.native_bits() == 64 ? int64_t{1} << 50 : int64_t{1} << 31;
    ASSERT_TRUE(far.advance(distance));
    EXPECT_EQ(far.position(), static_cast<uint64_t>(distance));
  }
}

}  // namespace
