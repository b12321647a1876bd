// Boost.Random's engine concept, written as a Boost user tests an engine: construction and seeding from
// an integer, a seed sequence and an iterator range, generate(first, last), discard, streaming (narrow
// and wide), comparison and copies. The same typed test runs on Boost's own Mersenne Twisters, which
// shows that it asks only what Boost's engines do, and on qvalea::Stream and three typed engines as they
// are (no adapter).
#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/seed_seq.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "qvalea/engines.hpp"
#include "qvalea/stream.hpp"

namespace {

// The expressions of the concept, as Boost.Random's documentation lists them.
template <class E>
concept boost_engine = std::is_default_constructible_v<E> && std::is_copy_constructible_v<E> &&
    std::is_copy_assignable_v<E> &&
    requires(E& e, const E& x, typename E::result_type s, boost::random::seed_seq& q,
             std::vector<int>::const_iterator& first, std::vector<int>::const_iterator last, uint32_t* words,
             std::ostream& out, std::istream& in) {
  { e() } -> std::same_as<typename E::result_type>;
  { E::min() } -> std::same_as<typename E::result_type>;
  { E::max() } -> std::same_as<typename E::result_type>;
  E(s);
  E(q);
  E(first, last);
  e.seed();
  e.seed(s);
  e.seed(q);
  e.seed(first, last);
  e.generate(words, words + 4);
  e.discard(10ULL);
  { x == x } -> std::convertible_to<bool>;
  { x != x } -> std::convertible_to<bool>;
  out << x;
  in >> e;
};

template <class E>
class BoostEngineConcept : public testing::Test {};

using Engines = testing::Types<boost::random::mt19937, boost::random::mt19937_64, qvalea::Stream,
                               qvalea::pcg64i, qvalea::fry4x64, qvalea::mt32>;
TYPED_TEST_SUITE(BoostEngineConcept, Engines);

TYPED_TEST(BoostEngineConcept, HasEveryExpression) {
  static_assert(boost_engine<TypeParam>);
}

TYPED_TEST(BoostEngineConcept, DefaultSeedIsTheSameEveryTime) {
  TypeParam engine;
  TypeParam other;
  EXPECT_TRUE(engine == other);
  other();
  EXPECT_TRUE(engine != other);
  other.seed();
  EXPECT_TRUE(engine == other);
}

template <class Converted, class E, class T>
void expect_same_seed_as(const E& engine, T value) {
  const Converted converted = static_cast<Converted>(value);
  if (static_cast<T>(converted) != value) return;  // the type cannot hold it
  E from(converted);
  EXPECT_TRUE(from == engine) << +converted;
  from();
  from.seed(converted);
  EXPECT_TRUE(from == engine) << +converted;
}

TYPED_TEST(BoostEngineConcept, IntegerSeedsOfEveryTypeAgree) {
  using result_type = typename TypeParam::result_type;
  for (const result_type value :
       {result_type{0}, result_type{127}, result_type{539157235}, result_type{~0u}}) {
    const TypeParam engine(value);
    expect_same_seed_as<signed char>(engine, value);
    expect_same_seed_as<unsigned char>(engine, value);
    expect_same_seed_as<short>(engine, value);
    expect_same_seed_as<unsigned short>(engine, value);
    expect_same_seed_as<int>(engine, value);
    expect_same_seed_as<unsigned>(engine, value);
    expect_same_seed_as<long>(engine, value);
    expect_same_seed_as<unsigned long>(engine, value);
    expect_same_seed_as<int64_t>(engine, value);
    expect_same_seed_as<uint64_t>(engine, value);
    EXPECT_TRUE(engine != TypeParam(value ^ 1));
  }
}

TYPED_TEST(BoostEngineConcept, SeedSequencesSeed) {
  boost::random::seed_seq boost_sequence;
  TypeParam engine(boost_sequence);
  TypeParam other;
  EXPECT_TRUE(engine != other);
  other.seed(boost_sequence);
  EXPECT_TRUE(engine == other);
  std::seed_seq std_sequence{1, 2, 3};
  TypeParam from_std(std_sequence);
  other.seed(std_sequence);
  EXPECT_TRUE(from_std == other);
}

// Iterator seeding takes as many words as the engine needs, moves first past them, and refuses a range
// that is too short.
TYPED_TEST(BoostEngineConcept, IteratorRangesSeedAndMoveFirstOn) {
  const std::vector<int> values(9999, 0x41);
  auto first = values.cbegin();
  TypeParam engine(first, values.cend());
  const auto taken = first - values.cbegin();
  EXPECT_GT(taken, 0);
  first = values.cbegin();
  TypeParam other;
  other.seed(first, values.cend());
  EXPECT_EQ(first - values.cbegin(), taken);
  EXPECT_TRUE(engine == other);
  first = values.cend();
  EXPECT_THROW(TypeParam(first, values.cend()), std::invalid_argument);
  first = values.cend() - 1;
  EXPECT_THROW(other.seed(first, values.cend()), std::invalid_argument);
}

// generate fills a range with 32-bit words; an engine in the same state fills the same words, and an
// engine can seed another one as a seed sequence does.
TYPED_TEST(BoostEngineConcept, GenerateFillsWordsAndSeedsOtherEngines) {
  TypeParam engine;
  TypeParam twin;
  std::vector<uint32_t> words(100), twin_words(100);
  engine.generate(words.begin(), words.end());
  twin.generate(twin_words.begin(), twin_words.end());
  EXPECT_EQ(words, twin_words);
  EXPECT_TRUE(engine != TypeParam());
  boost::random::mt19937 child(engine);
  boost::random::mt19937 twin_child(twin);
  EXPECT_EQ(child, twin_child);
  EXPECT_TRUE(engine == twin);
}

TYPED_TEST(BoostEngineConcept, DiscardEqualsCalls) {
  TypeParam called;
  TypeParam discarded;
  for (int i = 0; i < 9307; ++i)
    called();
  EXPECT_TRUE(called != discarded);
  discarded.discard(9307);
  EXPECT_TRUE(called == discarded);
}

template <class CharT, class E>
void expect_text_round_trip(const E& engine) {
  std::basic_ostringstream<CharT> out;
  out << engine;
  E read;
  EXPECT_TRUE(read != engine);
  std::basic_istringstream<CharT> in(out.str());
  in >> read;
  EXPECT_TRUE(read == engine);
}

TYPED_TEST(BoostEngineConcept, StreamsToNarrowAndWideText) {
  TypeParam engine;
  engine.discard(9307);
  expect_text_round_trip<char>(engine);
  expect_text_round_trip<wchar_t>(engine);
}

TYPED_TEST(BoostEngineConcept, CopiesAreEqual) {
  TypeParam engine;
  engine.discard(9307);
  const TypeParam copied = engine;
  EXPECT_TRUE(copied == engine);
  TypeParam assigned;
  assigned = engine;
  EXPECT_TRUE(assigned == engine);
  EXPECT_EQ(assigned(), engine());
}

TYPED_TEST(BoostEngineConcept, ValuesLieWithinMinAndMaxAndDriveBoostsDistributions) {
  TypeParam engine;
  boost::random::uniform_int_distribution<int> die(1, 6);
  for (int i = 0; i < 10000; ++i) {
    const auto value = engine();
    EXPECT_GE(value, TypeParam::min());
    EXPECT_LE(value, TypeParam::max());
    const int roll = die(engine);
    ASSERT_GE(roll, 1);
    ASSERT_LE(roll, 6);
  }
}

}  // namespace
