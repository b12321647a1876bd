// generate and fill_uniform draw in bulk: the same words and values as the scalar calls, interleaved
// with them in any order; generate over iterators and the 32-bit view give next32 words, which over MT32
// are std::mt19937's for every algorithm of the standard library.
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <deque>
#include <list>
#include <numeric>
#include <random>
#include <vector>

#include "qvalea/stream.hpp"

namespace {

// Runs pairs of equally seeded generators side by side and compares them draw by draw, so a word
// too many or too few on one side shows up as a mismatch later on. The first two tests set bulk
// calls against scalar ones on a second stream. The last sets the 32-bit view against
// std::mt19937, first as a view of a named stream and then as one that holds its own.
TEST(StreamGenerate, EqualsScalarCallsInAnyOrder) {
  for (const char* method : {"MTHYBRID", "MT64", "FRY4X64", "PCG32I", "XOR128", "XORGENS"}) {
    SCOPED_TRACE(method);
    qvalea::Stream bulk(method, 4242, 0), scalar(method, 4242, 0);
    // Both streams live through all the counts, so each size starts where the previous one
    // stopped; the empty request must leave the position alone.
    for (size_t count : {size_t{0}, size_t{1}, size_t{5}, size_t{700}, size_t{3}}) {
      std::vector<uint32_t> words32(count);
      bulk.generate(words32);
      for (uint32_t word : words32)
        ASSERT_EQ(word, scalar.next32());
      std::vector<uint64_t> words64(count);
      bulk.generate(words64);
      for (uint64_t word : words64)
        ASSERT_EQ(word, scalar.next64());
      std::vector<double> uniforms(count);
      bulk.fill_uniform(uniforms);
      for (double value : uniforms)
        ASSERT_EQ(value, scalar.uniform());
      ASSERT_EQ(bulk.uniform(), scalar.uniform());
    }
  }
}

TEST(StreamGenerate, IteratorRangesTakeNext32Words) {
  qvalea::Stream bulk("MT64", 5), scalar("MT64", 5);
  std::vector<uint32_t> contiguous(9);
  bulk.generate(contiguous.begin(), contiguous.end());
  // Wider elements still take one 32-bit word each, so the three containers use 9 + 5 + 4 = 18
  // words in all.
  std::list<uint64_t> listed(5);
  bulk.generate(listed.begin(), listed.end());
  std::deque<int64_t> queued(4);
  bulk.generate(queued.begin(), queued.end());
  for (uint32_t word : contiguous)
    ASSERT_EQ(word, scalar.next32());
  for (uint64_t word : listed)
    ASSERT_EQ(word, scalar.next32());
  for (int64_t word : queued)
    ASSERT_EQ(word, scalar.next32());
  EXPECT_TRUE(bulk == scalar);
}

// std::ranges::shuffle below accepts only generators that meet this concept, whether the view
// refers to a stream or owns it.
static_assert(std::uniform_random_bit_generator<qvalea::Words32<qvalea::Stream&>>);
static_assert(std::uniform_random_bit_generator<qvalea::Words32<qvalea::Stream>>);
static_assert(std::same_as<decltype(std::declval<qvalea::Stream&>().words32())::result_type, uint32_t>);

TEST(Words32, GiveStdMt19937sNumbersThroughTheStandardLibrary) {
  for (const uint32_t seed : {5489u, 0u, 4294967295u}) {
    SCOPED_TRACE(seed);
    qvalea::Stream stream("MT32", seed);
    auto words = stream.words32();
    std::mt19937 reference(seed);
    // Each side has its own distribution objects because a distribution may keep state: a normal
    // one can save a second value for its next call.
    std::uniform_int_distribution<int> die(1, 6), reference_die(1, 6);
    // This range is wider than 32 bits, so one value needs several words from the view.
    std::uniform_int_distribution<uint64_t> wide(0, ~uint64_t{0} - 5), reference_wide(0, ~uint64_t{0} - 5);
    std::normal_distribution<double> normal, reference_normal;
    std::uniform_real_distribution<float> real(-1, 1), reference_real(-1, 1);
    std::bernoulli_distribution coin(0.3), reference_coin(0.3);
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(die(words), reference_die(reference));
      ASSERT_EQ(wide(words), reference_wide(reference));
      ASSERT_EQ(normal(words), reference_normal(reference));
      ASSERT_EQ(real(words), reference_real(reference));
      ASSERT_EQ(coin(words), reference_coin(reference));
      ASSERT_EQ((std::generate_canonical<double, 64>(words)),
                (std::generate_canonical<double, 64>(reference)));
    }
    std::vector<int> deck(52), reference_deck(52);
    std::iota(deck.begin(), deck.end(), 0);
    std::iota(reference_deck.begin(), reference_deck.end(), 0);
    // The decks are not put back in order between rounds, so each shuffle starts from the last
    // one's result.
    for (int round = 0; round < 20; ++round) {
      std::shuffle(deck.begin(), deck.end(), words);
      std::shuffle(reference_deck.begin(), reference_deck.end(), reference);
      ASSERT_EQ(deck, reference_deck);
      std::ranges::shuffle(deck, words);
      std::ranges::shuffle(reference_deck, reference);
      ASSERT_EQ(deck, reference_deck);
    }
    // The view draws from the stream itself.
    ASSERT_EQ(stream.next32(), reference());
  }
  // The view of a temporary owns its stream.
  std::vector<int> deck(100), reference_deck(100);
  std::iota(deck.begin(), deck.end(), 0);
  std::iota(reference_deck.begin(), reference_deck.end(), 0);
  std::shuffle(deck.begin(), deck.end(), qvalea::Stream("MT32", 42).words32());
  std::shuffle(reference_deck.begin(), reference_deck.end(), std::mt19937(42));
  EXPECT_EQ(deck, reference_deck);
  auto owned = qvalea::Stream("MT32", 42).words32();
  std::mt19937 reference(42);
  // 700 is more than the 624 words of std::mt19937's state, so the skip crosses a renewal of that
  // state.
  owned.discard(700);
  reference.discard(700);
  EXPECT_EQ(owned(), reference());
  EXPECT_EQ(owned.stream().method_name(), "MT32");
}

}  // namespace
